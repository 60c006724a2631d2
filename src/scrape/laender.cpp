/*
 * Turns one table of federal polls by state into observations and party values. Each table row
 * becomes a list of cleaned cells, which a stateful reader sorts into section headings, column
 * headings and data rows. Section and column headings are remembered, and later data rows are read
 * against them, so rows must be fed in document order. A data row is split into metadata and party
 * cells, its figures are parsed and summed, and an observation is stored under the next free id.
 * The result is moved out once, after the last row.
 */
#include "scrape/laender.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "scrape/html_table_reader.hpp"
#include "scrape/pages.hpp"
#include "scrape/party_cells.hpp"
#include "scrape/party_sums.hpp"
#include "scrape/row_metadata.hpp"
#include "scrape/text_parsing.hpp"
#include "support/unicode_case.hpp"

namespace stimmwaage::scrape {

using support::HtmlElement;

namespace {

struct LaenderCell {
  bool header = false;
  std::string text;
  std::optional<std::string> colspan;
};

// Header and data cells come out in one list in document order; the header flag is kept because
// the row tests below depend on it.
std::vector<LaenderCell> cells_of(HtmlElement row) {
  std::vector<LaenderCell> cells;
  for (const HtmlElement element : row.descendants()) {
    if (!element.is("td") && !element.is("th")) continue;
    cells.push_back({element.is("th"), clean_text(element.text()), element.attribute("colspan")});
  }
  return cells;
}

bool all_texts_empty(const std::vector<LaenderCell>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const LaenderCell& cell) { return cell.text.empty(); });
}

// The row split into its metadata cells and its party cells, as the row's kind reads them.
struct SplitRow {
  RowKind row_kind;
  CellRow meta;
  std::vector<std::string> party_cells;
};

// Walks one table's rows, carrying the current state section and column headings along.
class LaenderReader {
 public:
  // The address is kept as a view, so its text must outlive the reader.
  LaenderReader(std::string_view url, std::int64_t page_id, std::int64_t table_index,
                std::int64_t next_id)
      : url_(url), page_id_(page_id), table_index_(table_index), result_{{}, {}, next_id} {}

  // The order of the tests matters: headings are taken out first, and what remains counts as data
  // only once both a section and party columns are known. Data rows above the first complete pair
  // of headings are dropped.
  void read(const std::vector<LaenderCell>& cells, std::int64_t row_index) {
    if (cells.empty() || all_texts_empty(cells)) return;
    if (is_section_heading(cells)) {
      // A lone spanning heading without this word is still consumed as a heading but leaves the
      // current section in force.
      if (cells.front().text.find("Bundestagswahl") != std::string::npos) {
        section_ = ascii_state_name(cells.front().text);
      }
      return;
    }
    if (is_column_heading(cells)) {
      std::vector<std::string> texts;
      // Empty headings are left out, so a spacer column has no place in the column split.
      // split_row makes up for that when a data row does have a cell there.
      for (const LaenderCell& cell : cells) {
        if (!cell.text.empty()) texts.push_back(cell.text);
      }
      // These headings stay in force across a new section until another heading row replaces them.
      headings_ = split_meta_and_party_columns(texts);
      return;
    }
    if (headings_.party_columns.empty() || section_.empty() || cells.front().header) return;
    if (auto split = split_row(cells)) emit(std::move(*split), row_index);
  }

  NormalizedRecords take() { return std::move(result_); }

 private:
  // Exactly one header cell with a non-empty colspan marks a section; a lone header cell without
  // one falls through to the later tests.
  static bool is_section_heading(const std::vector<LaenderCell>& cells) {
    return cells.size() == 1 && cells.front().header && cells.front().colspan &&
           !cells.front().colspan->empty();
  }

  // One recognised party name is enough, but every cell must be a header cell, so a data row that
  // opens with a header cell does not pass.
  static bool is_column_heading(const std::vector<LaenderCell>& cells) {
    const bool all_headers =
        std::all_of(cells.begin(), cells.end(), [](const LaenderCell& cell) { return cell.header; });
    return all_headers && std::any_of(cells.begin(), cells.end(), [](const LaenderCell& cell) {
             return is_party_header(cell.text);
           });
  }

  // The label of an election row spans at least the three metadata columns. The comparison is in
  // lower case, so "Bundestagswahl am ..." matches through "wahl am".
  static bool is_election_row(const LaenderCell& first) {
    const int span = span_value(first.colspan, MAX_COLSPAN);
    return span >= 3 && support::lower_case(first.text).find("wahl am") != std::string::npos;
  }

  // An election row has one cell in place of three metadata cells, so its label fills the
  // institute entry, the other two stay empty, and party cells start at index 1. A poll row is
  // divided by the counts from the headings instead, and gives no value when it is too short.
  std::optional<SplitRow> split_row(const std::vector<LaenderCell>& cells) const {
    if (is_election_row(cells.front())) {
      SplitRow split{RowKind::election_result,
                     {{"Institut (Datum)", cells.front().text}, {"Auftraggeber", ""}, {"Befragte Zeitraum", ""}},
                     {}};
      for (std::size_t i = 1; i < cells.size(); ++i) split.party_cells.push_back(cells[i].text);
      return split;
    }
    std::vector<std::string> texts;
    for (const LaenderCell& cell : cells) texts.push_back(cell.text);
    const std::size_t meta_count = headings_.meta_columns.size();
    const std::size_t expected = meta_count + headings_.party_columns.size();
    // One surplus cell beside an empty one is a spacer column that the headings do not have.
    const bool has_empty = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); });
    // With 3 metadata and 6 party headings, 9 cells are expected; 10 cells with one empty shrink
    // to 9 and line up again. A row of exactly 9 is left alone, so an empty party cell there keeps
    // its position.
    if (texts.size() == expected + 1 && has_empty) std::erase(texts, std::string());
    // Too few cells cannot be matched to headings, so the row is dropped. Cells beyond the
    // expected count are ignored by the ranges below.
    if (texts.size() < expected) return std::nullopt;
    SplitRow split{RowKind::poll, {}, {}};
    for (std::size_t i = 0; i < meta_count; ++i) split.meta.emplace_back(headings_.meta_columns[i], texts[i]);
    split.party_cells.assign(texts.begin() + static_cast<std::ptrdiff_t>(meta_count),
                             texts.begin() + static_cast<std::ptrdiff_t>(expected));
    return split;
  }

  void emit(SplitRow split, std::int64_t row_index) {
    std::vector<ValueReading> readings;
    // Election rows are not checked against the headings for length, so the shorter of the two
    // lists sets how many cells are read.
    const std::size_t pairs = std::min(headings_.party_columns.size(), split.party_cells.size());
    for (std::size_t i = 0; i < pairs; ++i) {
      std::vector<ValueReading> cell = parse_labelled_party_values(
          split.party_cells[i], normalize_party(headings_.party_columns[i]));
      std::move(cell.begin(), cell.end(), std::back_inserter(readings));
    }
    // Leaving before an id is taken keeps the ids free of gaps for rows without figures.
    if (readings.empty()) return;

    // "Bayern (Bundestagswahl)" becomes "Bayern" for the jurisdiction, while the observation's
    // section field keeps the full heading.
    std::string section = section_;
    replace_every(section, "(Bundestagswahl)", "");
    const std::string state = ascii_state_name(strip_chars(section));
    Observation observation;
    // The metadata is applied first, so that the fixed fields assigned below have the last word
    // where both set the same one.
    apply_metadata(observation, metadata_from_row(split.meta, url_, state, std::nullopt));
    observation.observation_id = result_.next_id++;
    observation.page_id = page_id_;
    observation.table_index = table_index_;
    observation.row_index = row_index;
    observation.url = std::string(url_);
    observation.page_kind = PageKind::bundestag_laender;
    observation.election_type = "bundestag";
    observation.jurisdiction = state;
    observation.section = section_;
    observation.row_kind = split.row_kind;
    // The values are tied to the observation by its id, so this has to follow the id assignment
    // and come before the observation is moved away.
    append_party_values(observation.observation_id, sum_readings(readings), result_.values);
    result_.observations.push_back(std::move(observation));
  }

  std::string_view url_;
  std::int64_t page_id_;
  std::int64_t table_index_;
  NormalizedRecords result_;
  std::string section_;
  ColumnSplit headings_;
};

}  // namespace

// A table index outside the page's tables gives no records and hands next_id back unchanged, so
// the caller can go on counting from it.
NormalizedRecords normalize_laender_html(const support::HtmlDocument& document, std::string_view url,
                                         std::int64_t page_id, std::int64_t table_index,
                                         std::int64_t next_id) {
  const std::vector<HtmlElement> tables = document.elements_by_tag("table");
  if (table_index < 0 || static_cast<std::size_t>(table_index) >= tables.size()) {
    return {{}, {}, next_id};
  }
  LaenderReader reader(url, page_id, table_index, next_id);
  std::int64_t row_index = 0;
  // row_index advances for headings, empty rows and skipped rows too, so a stored index is the
  // row's position in the table and not the number of the poll.
  for (const HtmlElement row : tables[static_cast<std::size_t>(table_index)].descendants_by_tag("tr")) {
    reader.read(cells_of(row), row_index++);
  }
  return reader.take();
}

NormalizedRecords normalize_laender_html(std::string_view html, std::string_view url,
                                         std::int64_t page_id, std::int64_t table_index,
                                         std::int64_t next_id) {
  // The temporary document lives until the call returns, which is as long as the elements taken
  // from it are used.
  return normalize_laender_html(support::HtmlDocument::parse(html), url, page_id, table_index, next_id);
}

}  // namespace stimmwaage::scrape
