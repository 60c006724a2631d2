/*
 * Traces an observation back to the raw table and row it was read from. The constructor matches
 * table and tr elements by id between the normalisers' tables and the raw view, storing one
 * optional index pair per row. source_of then looks up an observation's table and row numbers in
 * those lists, so an unmatched row keeps an empty slot instead of being dropped.
 */
#include "scrape/source_rows.hpp"

#include <unordered_map>

namespace stimmwaage::scrape {
namespace {

// The table element that the state overview reads by itself (its second one).
constexpr std::size_t OWN_READER_TABLE = 1;

// The raw view's tables and rows by their elements; each table's rows are indexed when asked for.
class RawPositions {
 public:
  explicit RawPositions(const RawTableView& raw) : raw_(raw) {
    for (std::size_t i = 0; i < raw.table_elements.size(); ++i) tables_.emplace(raw.table_elements[i].id(), i);
  }

  // The raw position of the tr element within the table element; none when the raw view does
  // not list that table or that row in it.
  std::optional<std::pair<std::int64_t, std::int64_t>> of(const support::HtmlElement& table,
                                                          const support::HtmlElement& row) {
    const auto found_table = tables_.find(table.id());
    if (found_table == tables_.end()) return std::nullopt;
    const std::size_t t = found_table->second;
    // A table's row index is built at its first lookup and reused afterwards, so its rows are
    // scanned once however many are asked for.
    auto [rows, added] = rows_.try_emplace(t);
    if (added) {
      const std::vector<support::HtmlElement>& listed = raw_.row_elements[t];
      for (std::size_t r = 0; r < listed.size(); ++r) rows->second.emplace(listed[r].id(), r);
    }
    const auto found_row = rows->second.find(row.id());
    if (found_row == rows->second.end()) return std::nullopt;
    return std::pair{static_cast<std::int64_t>(t), static_cast<std::int64_t>(found_row->second)};
  }

 private:
  const RawTableView& raw_;
  std::unordered_map<std::uint32_t, std::size_t> tables_;
  std::unordered_map<std::size_t, std::unordered_map<std::uint32_t, std::size_t>> rows_;
};

}  // namespace

SourceRows::SourceRows(const support::HtmlDocument& document, const RawTableView& raw,
                       const std::vector<HtmlTable>& tables, PageKind page_kind)
    : state_overview_(page_kind == PageKind::bundestag_laender) {
  RawPositions positions(raw);
  table_rows_.reserve(tables.size());
  for (const HtmlTable& table : tables) {
    // A table without an element still gets an empty list: source_of indexes by table number, and
    // a gap would shift the later tables.
    std::vector<Position>& rows = table_rows_.emplace_back();
    if (!table.element) continue;
    rows.reserve(table.row_elements.size());
    for (const support::HtmlElement& row : table.row_elements) rows.push_back(positions.of(*table.element, row));
  }
  if (!state_overview_) return;
  const std::vector<support::HtmlElement> table_elements = document.elements_by_tag("table");
  if (table_elements.size() <= OWN_READER_TABLE) return;
  const support::HtmlElement& own = table_elements[OWN_READER_TABLE];
  // Rows that the raw view leaves out still take a place: if the first tr has no cells and the
  // second has some, entry 0 is empty and entry 1 holds raw row 0.
  for (const support::HtmlElement& row : own.descendants_by_tag("tr")) own_reader_rows_.push_back(positions.of(own, row));
}

ObservationSource SourceRows::source_of(const Observation& observation) const {
  ObservationSource source{observation.observation_id, false, std::nullopt, std::nullopt};
  if (observation.table_index < 0 || observation.row_index < 0) return source;
  const auto table = static_cast<std::size_t>(observation.table_index);
  const auto row = static_cast<std::size_t>(observation.row_index);
  const std::vector<Position>* rows = nullptr;
  // Index 1 here means the page's second table element, even when table_rows_ has an entry 1 too.
  if (state_overview_ && table == OWN_READER_TABLE) {
    rows = &own_reader_rows_;
  } else if (table < table_rows_.size()) {
    rows = &table_rows_[table];
  }
  if (rows == nullptr || row >= rows->size() || !(*rows)[row]) return source;
  source.raw_table_index = (*rows)[row]->first;
  source.raw_row_index = (*rows)[row]->second;
  return source;
}

}  // namespace stimmwaage::scrape
