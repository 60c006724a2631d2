/*
 * Turns one scraped table into observations and the party values that belong to them. The headings
 * are cleaned and split into metadata and party columns once; each row is then cleaned, its party
 * cells are read, and one RowMetadataReader built from the same names reads its metadata. A row
 * without a party figure, or a poll row without a date, is dropped before it takes an id. Ids
 * therefore run without gaps from next_id, and the result hands back the next free one for the
 * caller to pass on.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/party_cells.hpp"
#include "scrape/party_sums.hpp"
#include "scrape/row_metadata.hpp"
#include "scrape/text_parsing.hpp"

namespace stimmwaage::scrape {

namespace {

// A grouped heading ("Umfrage | CDU/CSU") names its party in its last part.
std::string party_code_of(std::string_view column) {
  const std::size_t bar = column.rfind('|');
  const std::string_view last = bar == std::string_view::npos ? column : column.substr(bar + 1);
  return normalize_party(strip_chars(last));
}

// The name is the cleaned heading that finds the cell in a row; the code is the party its figures
// are read for.
struct PartyColumn {
  std::string name;
  std::string code;
};

// A single institute's page names the institute in its title: "Allensbach (Institut für ...)".
std::optional<std::string> default_institute_of(PageKind kind, std::string_view title) {
  if (kind != PageKind::bundestag_institute) return std::nullopt;
  // A title without a parenthesis is taken whole, since find then gives npos and substr runs to
  // the end.
  return strip_chars(title.substr(0, title.find('(')));
}

// The cleaned rows of one table, as clean_row makes them from the column names and a row's
// cells: the names are the same for every row, so which entry each column's cell fills (a
// later column whose cleaned name repeats an earlier one's fills the earlier entry) is worked
// out once.
class CleanRows {
 public:
  explicit CleanRows(const std::vector<std::string>& columns) {
    entry_of_column_.reserve(columns.size());
    for (const std::string& column : columns) {
      std::string name = clean_text(column);
      // Columns A, B, A give the entries 0, 1, 0 and the names A, B. For a new name the distance
      // equals the present size, which is the place it takes when it is appended below.
      const auto known = std::find_if(names_.begin(), names_.end(),
                                      [&](const auto& entry) { return entry.first == name; });
      entry_of_column_.push_back(static_cast<std::size_t>(known - names_.begin()));
      if (known == names_.end()) names_.emplace_back(std::move(name), std::string());
    }
  }

  const CellRow& names() const { return names_; }

  CellRow row(const std::vector<std::string>& cells) const {
    CellRow row = names_;
    for (std::size_t column = 0; column < entry_of_column_.size(); ++column) {
      // A row shorter than the heading gets empty cells and surplus cells are ignored. Under a
      // repeated name the last column wins, even when its cell is empty.
      row[entry_of_column_[column]].second = column < cells.size() ? clean_text(cells[column]) : std::string();
    }
    return row;
  }

 private:
  CellRow names_;
  std::vector<std::size_t> entry_of_column_;
};

bool all_empty(const CellRow& row) {
  return std::all_of(row.begin(), row.end(), [](const auto& entry) { return entry.second.empty(); });
}

std::vector<ValueReading> party_readings(const CellRow& row, const std::vector<PartyColumn>& parties) {
  std::vector<ValueReading> readings;
  for (const PartyColumn& party : parties) {
    // This column is no party; RowMetadataReader reads the undecided share from its own heading
    // search.
    if (party.code == "NICHTWAEHLER_UNENTSCHLOSSEN") continue;
    std::vector<ValueReading> cell = parse_labelled_party_values(cell_under(row, party.name), party.code);
    std::move(cell.begin(), cell.end(), std::back_inserter(readings));
  }
  return readings;
}

// A poll row is only taken when a date stands somewhere in its first metadata cells.
bool has_date_in_leading_cells(const CellRow& row, const std::vector<std::string>& meta_columns) {
  std::string joined;
  // Fewer than three metadata columns are all used. The space between cells keeps the digits of
  // neighbours from running together into a false date.
  const std::size_t count = std::min<std::size_t>(3, meta_columns.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += ' ';
    joined += cell_under(row, meta_columns[i]);
  }
  return parse_date(joined).has_value();
}

// European polls often print one Union figure in both the CDU and the CSU column.
void join_equal_union_figures(std::vector<PartySum>& sums) {
  const auto find = [&](std::string_view party) {
    return std::find_if(sums.begin(), sums.end(), [&](const PartySum& sum) { return sum.party == party; });
  };
  const auto cdu = find("CDU");
  const auto csu = find("CSU");
  // Only equal figures are joined: 30 and 30 become one CDU/CSU value of 30, not 60, while 30 and
  // 6 stay two parties.
  if (cdu == sums.end() || csu == sums.end() || cdu->percent != csu->percent) return;
  // Built as a copy before the erase, which invalidates both iterators; for the same reason
  // CDU/CSU is looked up only afterwards. An entry already there is replaced, not added to.
  PartySum joint{"CDU/CSU", cdu->percent, cdu->raw_texts};
  joint.raw_texts.insert(joint.raw_texts.end(), csu->raw_texts.begin(), csu->raw_texts.end());
  std::erase_if(sums, [](const PartySum& sum) { return sum.party == "CDU" || sum.party == "CSU"; });
  const auto existing = find("CDU/CSU");
  if (existing == sums.end()) {
    sums.push_back(std::move(joint));
  } else {
    *existing = std::move(joint);
  }
}

}  // namespace

NormalizedRecords normalize_poll_table(const StructuredTable& table, std::string_view url,
                                            std::int64_t page_id, std::int64_t table_index,
                                            std::string_view page_title, std::int64_t next_id) {
  NormalizedRecords result{{}, {}, next_id};
  if (table.rows.size() <= 1) return result;

  std::vector<std::string> columns;
  columns.reserve(table.columns.size());
  // cell_under compares names exactly, so the split has to work on cleaned headings like those the
  // rows carry.
  for (const std::string& column : table.columns) columns.push_back(clean_text(column));
  const ColumnSplit split = split_meta_and_party_columns(columns);
  if (split.party_columns.empty()) return result;
  std::vector<PartyColumn> parties;
  for (const std::string& name : split.party_columns) parties.push_back({name, party_code_of(name)});

  const PageKind kind = page_kind(url);
  const std::optional<std::string> default_institute = default_institute_of(kind, page_title);
  const CleanRows clean_rows(columns);
  const RowMetadataReader metadata_reader(names_of(clean_rows.names()), url, page_title, default_institute);

  for (std::size_t row_number = 0; row_number < table.rows.size(); ++row_number) {
    const CellRow row = clean_rows.row(table.rows[row_number]);
    if (all_empty(row)) continue;
    const std::vector<ValueReading> readings = party_readings(row, parties);
    if (readings.empty()) continue;
    RowMetadata metadata = metadata_reader.read(row);
    // Only polls need a date, so an election result is kept without one. The leading cells are a
    // second chance for a date that the metadata lookup did not find under its headings.
    if (metadata.row_kind == RowKind::poll && !metadata.publication_date &&
        !has_date_in_leading_cells(row, split.meta_columns)) {
      continue;
    }

    Observation observation;
    observation.observation_id = result.next_id++;
    observation.page_id = page_id;
    observation.table_index = table_index;
    // Counts all rows of the table, dropped ones too: if row 0 is skipped, the first observation
    // has row_index 1.
    observation.row_index = static_cast<std::int64_t>(row_number);
    observation.url = std::string(url);
    observation.page_kind = kind;
    const bool joins_union = kind == PageKind::europawahl && metadata.row_kind == RowKind::poll;
    apply_metadata(observation, std::move(metadata));

    std::vector<PartySum> sums = sum_readings(readings);
    if (joins_union) join_equal_union_figures(sums);
    append_party_values(observation.observation_id, sums, result.values);
    result.observations.push_back(std::move(observation));
  }
  return result;
}

}  // namespace stimmwaage::scrape
