#include "cache/export/stored_page_raw_rows.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cache/export/site_data_queries.hpp"
#include "cache/store/stored_paths.hpp"
#include "scrape/html_table_reader.hpp"
#include "scrape/kinds.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/html_document.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

using support::HtmlElement;
using support::Json;

namespace {

namespace fs = std::filesystem;

// Where the scrape run's normalisers send a page's tables (the state overview and the federal
// overview read their table at position 1 themselves).
constexpr std::int64_t OWN_READER_TABLE = 1;

struct RowObservation {
  std::int64_t observation_id;
  std::int64_t table_index;
  std::int64_t row_index;
  std::optional<scrape::PageKind> page_kind;  // none for a name no kind has
};

struct PageObservations {
  std::int64_t page_id;
  std::string raw_path;
  std::vector<RowObservation> observations;
};

struct RawCellRecord {
  std::int64_t table_index;
  std::int64_t row_index;
  std::int64_t col_index;
  std::string text;
  bool operator==(const RawCellRecord&) const = default;
};

std::int64_t integer_column(const support::Statement& statement, int index) {
  const support::ValueView value = statement.column_view(index);
  const auto* integer = std::get_if<std::int64_t>(&value);
  return integer != nullptr ? *integer : -1;
}

std::string text_column(const support::Statement& statement, int index) {
  const support::ValueView value = statement.column_view(index);
  const auto* text = std::get_if<std::string_view>(&value);
  return text != nullptr ? std::string(*text) : std::string();
}

// Observations carried over from an earlier database say so in their row metadata.
bool carried_over(std::string_view raw_meta_json) {
  if (raw_meta_json.find("archived_from_previous_database") == std::string_view::npos) return false;
  std::optional<Json> meta;
  try {
    meta = support::parse_json(raw_meta_json);
  } catch (const std::exception&) {
    return true;  // not readable as ours: not identifiable either
  }
  if (!meta || !meta->is_object()) return false;
  const auto flag = meta->find("archived_from_previous_database");
  return flag != meta->end() && *flag == true;
}

std::vector<PageObservations> row_observations(support::Database& db, std::string_view query) {
  std::vector<PageObservations> pages;
  support::Statement statement = db.prepare(query);
  while (statement.step()) {
    const support::ValueView meta = statement.column_view(5);
    const auto* meta_text = std::get_if<std::string_view>(&meta);
    if (meta_text != nullptr && carried_over(*meta_text)) continue;
    const std::int64_t page_id = integer_column(statement, 1);
    if (pages.empty() || pages.back().page_id != page_id) pages.push_back({page_id, text_column(statement, 6), {}});
    pages.back().observations.push_back(
        {integer_column(statement, 0), integer_column(statement, 2), integer_column(statement, 3),
         scrape::page_kind_named(text_column(statement, 4))});
  }
  return pages;
}

// The raw cells of the database, page by page in ascending page id.
class RawCellCursor {
 public:
  explicit RawCellCursor(support::Database& db)
      : statement_(db.prepare(RAW_CELLS_QUERY)) {
    advance();
  }

  std::vector<RawCellRecord> cells_of(std::int64_t page_id) {
    while (has_row_ && integer_column(statement_, 0) < page_id) advance();
    std::vector<RawCellRecord> cells;
    while (has_row_ && integer_column(statement_, 0) == page_id) {
      cells.push_back({integer_column(statement_, 1), integer_column(statement_, 2), integer_column(statement_, 3),
                       text_column(statement_, 4)});
      advance();
    }
    return cells;
  }

 private:
  void advance() { has_row_ = statement_.step(); }
  support::Statement statement_;
  bool has_row_ = false;
};

bool same_cells(const std::vector<scrape::RawTableRows>& view, const std::vector<RawCellRecord>& stored) {
  std::size_t next = 0;
  for (std::size_t t = 0; t < view.size(); ++t) {
    for (std::size_t r = 0; r < view[t].size(); ++r) {
      for (std::size_t c = 0; c < view[t][r].size(); ++c) {
        if (next >= stored.size()) return false;
        const RawCellRecord expected{static_cast<std::int64_t>(t), static_cast<std::int64_t>(r),
                                     static_cast<std::int64_t>(c), view[t][r][c]};
        if (!(stored[next++] == expected)) return false;
      }
    }
  }
  return next == stored.size();
}

// One stored page, read again with the readers the scrape run used on it.
class StoredPage {
 public:
  explicit StoredPage(const std::string& html)
      : document_(support::HtmlDocument::parse(html)), raw_view_(scrape::raw_table_view(document_)) {
    table_elements_ = document_.elements_by_tag("table");
    for (std::size_t i = 0; i < raw_view_.table_elements.size(); ++i) {
      table_positions_[raw_view_.table_elements[i].id()] = i;
    }
  }

  const std::vector<scrape::RawTableRows>& raw_view() const { return raw_view_.tables; }

  // The cells of the row the observation was read from; no value when it cannot be told.
  std::optional<std::vector<std::string>> source_row(const RowObservation& observation) {
    const std::optional<std::pair<HtmlElement, HtmlElement>> found = source_elements(observation);
    if (!found) return std::nullopt;
    const auto table = table_positions_.find(found->first.id());
    if (table == table_positions_.end()) return std::nullopt;
    const std::optional<std::size_t> row = raw_row_position(table->second, found->second);
    if (!row) return std::nullopt;
    return raw_view_.tables[table->second][*row];
  }

 private:
  // The table element and the tr element, as the normaliser of the observation counted them.
  std::optional<std::pair<HtmlElement, HtmlElement>> source_elements(const RowObservation& observation) {
    if (observation.table_index < 0 || observation.row_index < 0) return std::nullopt;
    const auto table_index = static_cast<std::size_t>(observation.table_index);
    const auto row_index = static_cast<std::size_t>(observation.row_index);
    if (observation.page_kind == scrape::PageKind::bundestag_laender && observation.table_index == OWN_READER_TABLE) {
      // The state overview counts every table element and every tr element inside its table.
      if (table_index >= table_elements_.size()) return std::nullopt;
      const std::vector<HtmlElement> rows = table_elements_[table_index].descendants_by_tag("tr");
      if (row_index >= rows.size()) return std::nullopt;
      return std::pair{table_elements_[table_index], rows[row_index]};
    }
    const std::vector<scrape::HtmlTable>& tables = structured_tables();
    if (table_index >= tables.size()) return std::nullopt;
    const scrape::HtmlTable& table = tables[table_index];
    if (!table.element || row_index >= table.row_elements.size()) return std::nullopt;
    return std::pair{*table.element, table.row_elements[row_index]};
  }

  // The structured view is only needed for pages with row-wise tables; read it once.
  const std::vector<scrape::HtmlTable>& structured_tables() {
    if (!structured_) structured_ = scrape::read_html_tables(document_).value_or(std::vector<scrape::HtmlTable>{});
    return *structured_;
  }

  // The row's position among the rows that the raw view lists for the table.
  std::optional<std::size_t> raw_row_position(std::size_t table, HtmlElement row) {
    auto [positions, added] = row_positions_.try_emplace(table);
    if (added) {
      const std::vector<HtmlElement>& listed = raw_view_.row_elements[table];
      for (std::size_t i = 0; i < listed.size(); ++i) positions->second.emplace(listed[i].id(), i);
    }
    const auto found = positions->second.find(row.id());
    if (found == positions->second.end()) return std::nullopt;
    return found->second;
  }

  support::HtmlDocument document_;
  scrape::RawTableView raw_view_;
  std::vector<HtmlElement> table_elements_;
  std::unordered_map<std::uint32_t, std::size_t> table_positions_;
  std::optional<std::vector<scrape::HtmlTable>> structured_;
  std::unordered_map<std::size_t, std::unordered_map<std::uint32_t, std::size_t>> row_positions_;
};

fs::path stored_copy(const RuntimePaths& paths, const std::string& raw_path) {
  return resolve_stored_path(paths, raw_path);
}

}  // namespace

void add_rows_from_stored_pages(const RuntimePaths& paths, support::Database& db, std::string_view observations_query,
                                RawRowMap& rows) {
  const std::vector<PageObservations> pages = row_observations(db, observations_query);
  if (pages.empty()) return;
  RawCellCursor cursor(db);
  for (const PageObservations& page : pages) {
    const std::vector<RawCellRecord> stored_cells = cursor.cells_of(page.page_id);
    const fs::path copy = stored_copy(paths, page.raw_path);
    if (page.raw_path.empty() || !fs::is_regular_file(copy)) continue;
    StoredPage stored(support::read_file(copy));
    // A later run that stopped before writing its database may have replaced the copy.
    if (!same_cells(stored.raw_view(), stored_cells)) continue;
    for (const RowObservation& observation : page.observations) {
      if (auto cells = stored.source_row(observation)) rows.emplace(observation.observation_id, std::move(*cells));
    }
  }
}

}  // namespace stimmwaage::cache
