/*
 * Turns the federal overview table, in which each poll is a column and each party a row, into
 * observations and party values. Rows are first cleaned and padded to one width, then scanned for
 * dates and respondents per column and for party rows. After that each column is walked from top
 * to bottom to gather its figures, and a column with figures becomes one observation. The heading
 * decides whether it is a poll, an average or an election result.
 */
#include <optional>
#include <string>

#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/party_cells.hpp"
#include "scrape/party_sums.hpp"
#include "scrape/text_parsing.hpp"
#include "support/json_text.hpp"
#include "support/patterns.hpp"
#include "support/unicode_case.hpp"

namespace stimmwaage::scrape {

namespace {

const support::Pattern& iso_date_pattern() {
  static const support::Pattern pattern("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  return pattern;
}

// A row of the overview: its label and its cleaned cells by column position.
struct LabelledRow {
  std::string label;
  std::vector<std::string> cells;
};

// Points into the list of labelled rows, which has to stay alive and unchanged while party rows
// are in use.
struct PartyRow {
  std::string code;
  const LabelledRow* row;
};

// What the publication and respondents rows recorded for one column.
struct ColumnFacts {
  std::optional<std::string> date;
  std::optional<std::string> sample_text;
};

// Short rows are padded with empty cells, so later code can index any column below width without a
// check. Width must be at least 1 for the label in column 0; the caller's check for 3 columns
// covers that. Rows without a label are dropped.
std::vector<LabelledRow> labelled_rows(const StructuredTable& table, std::size_t width) {
  std::vector<LabelledRow> rows;
  for (const auto& cells : table.rows) {
    LabelledRow row;
    for (std::size_t i = 0; i < width; ++i) row.cells.push_back(clean_text(i < cells.size() ? cells[i] : ""));
    row.label = row.cells.front();
    if (!row.label.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// The result is indexed by table column, with entry 0 left empty because that column holds the
// labels. If several rows match, the last usable cell wins.
std::vector<ColumnFacts> column_facts(const std::vector<LabelledRow>& rows, std::size_t width) {
  std::vector<ColumnFacts> facts(width);
  for (const LabelledRow& row : rows) {
    const std::string folded = support::lower_case(strip_accents_for_code(row.label));
    const bool publication = folded.find("veroeffentl") != std::string::npos;
    const bool respondents = folded.find("befragte") != std::string::npos;
    for (std::size_t i = 1; i < width; ++i) {
      if (publication) {
        // A cell without a readable date leaves a date found in an earlier row in place.
        if (auto date = parse_date(row.cells[i])) facts[i].date = std::move(date);
      }
      if (respondents && !row.cells[i].empty()) facts[i].sample_text = row.cells[i];
    }
  }
  return facts;
}

std::vector<PartyRow> party_rows(const std::vector<LabelledRow>& rows) {
  std::vector<PartyRow> parties;
  for (const LabelledRow& row : rows) {
    // The row for the remaining parties, such as "Sonstige", is accepted by its beginning in
    // addition to the recognised party names.
    if (is_party_header(row.label) || support::lower_case(row.label).starts_with("sonst")) {
      parties.push_back({normalize_party(row.label), &row});
    }
  }
  return parties;
}

// Spaces and hyphens are removed first, so "Bundestags-Wahl" is found as "bundestagswahl".
// Averages are tested before results, so a heading with both words counts as an average. A bare
// "wahl" counts only at the start, which leaves an institute with that word further inside its
// name a poll.
RowKind column_kind(std::string_view name) {
  std::string folded = support::lower_case(name);
  std::erase_if(folded, [](char c) { return c == ' ' || c == '-'; });
  if (folded.find("mittelwert") != std::string::npos) return RowKind::average;
  if (folded.find("ergebnis") != std::string::npos || folded.find("bundestagswahl") != std::string::npos ||
      folded.starts_with("wahl")) {
    return RowKind::election_result;
  }
  return RowKind::poll;
}

// A date already in year-month-day form is returned as it is; other text goes through parse_date.
std::optional<std::string> publication_date_of(const std::string& date_text) {
  if (iso_date_pattern().full_match(date_text)) return date_text;
  return parse_date(date_text);
}

// Readings are gathered in row order under each row's party code; adding them up is left to
// sum_readings.
std::vector<ValueReading> column_readings(const std::vector<PartyRow>& parties, std::size_t column) {
  std::vector<ValueReading> readings;
  for (const PartyRow& party : parties) {
    std::vector<ValueReading> cell = parse_labelled_party_values(party.row->cells[column], party.code);
    std::move(cell.begin(), cell.end(), std::back_inserter(readings));
  }
  return readings;
}

// Fills in everything except the observation id, which the caller assigns.
Observation column_observation(std::string_view url, std::int64_t page_id, std::int64_t table_index,
                               const std::string& name, const ColumnFacts& facts) {
  const std::string date_text = facts.date.value_or("");
  const SampleAndMethod sample = parse_sample_and_method(facts.sample_text.value_or(""));
  Observation observation;
  observation.page_id = page_id;
  observation.table_index = table_index;
  // The observation is a column, so there is no table row to record.
  observation.row_index = -1;
  observation.url = std::string(url);
  observation.page_kind = page_kind(url);
  observation.election_type = "bundestag";
  observation.jurisdiction = "Deutschland";
  observation.section = "Bundestag";
  observation.row_kind = column_kind(name);
  // An election result has no institute, so its heading is stored as the client instead.
  if (observation.row_kind == RowKind::election_result) {
    observation.client = name;
  } else {
    observation.institute = name;
  }
  observation.publication_date = publication_date_of(date_text);
  observation.method = sample.method;
  observation.sample_size = sample.sample_size;
  // Keeps the cleaned heading and the date text next to the fields derived from them; a missing
  // date is stored as an empty string.
  support::Json meta = support::Json::object();
  meta["source_column"] = name;
  meta["date"] = date_text;
  observation.raw_meta_json = support::json_spaced(meta);
  return observation;
}

}  // namespace

// Columns are addressed by position rather than by name, so that two columns whose flattened
// headings happen to coincide still each give their own figures.
NormalizedRecords normalize_overview_table(const StructuredTable& table, std::string_view url,
                                           std::int64_t page_id, std::int64_t table_index,
                                           std::int64_t next_id) {
  NormalizedRecords result{{}, {}, next_id};
  const std::size_t width = table.columns.size();
  // Column 0 holds labels and figures are read from column 2 on, so fewer than three columns can
  // give no observation.
  if (table.rows.empty() || width < 3) return result;

  std::vector<std::string> columns;
  for (const std::string& column : table.columns) columns.push_back(clean_text(column));
  // This list must stay in scope through the loop below, since the party rows point into it.
  const std::vector<LabelledRow> rows = labelled_rows(table, width);
  const std::vector<ColumnFacts> facts = column_facts(rows, width);
  const std::vector<PartyRow> parties = party_rows(rows);
  if (parties.empty()) return result;

  for (std::size_t column = 2; column < width; ++column) {
    const std::string& name = columns[column];
    // Columns without a real heading are skipped, as there would be no name for the institute or
    // client.
    if (name.empty() || name.starts_with("Unnamed")) continue;
    const std::vector<ValueReading> readings = column_readings(parties, column);
    // Checked before an id is taken, so a column without figures uses none up.
    if (readings.empty()) continue;
    Observation observation = column_observation(url, page_id, table_index, name, facts[column]);
    observation.observation_id = result.next_id++;
    append_party_values(observation.observation_id, sum_readings(readings), result.values);
    result.observations.push_back(std::move(observation));
  }
  return result;
}

}  // namespace stimmwaage::scrape
