#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// One table row: each column name with its cell text, in column order.
using CellRow = std::vector<std::pair<std::string, std::string>>;

// Names and cells cleaned; a name that cleans to one seen before puts its cell in the earlier
// place, as a keyed record of the row would.
CellRow clean_row(const CellRow& row);

// The cell under the name, or the empty text when the row has no such column.
std::string_view cell_under(const CellRow& row, std::string_view name);

// The row's column names in column order.
std::vector<std::string> names_of(const CellRow& row);

// The row as one JSON object line, names as keys and cells as strings in column order.
std::string row_meta_json(const CellRow& cleaned_row);

// What one row says about its poll, besides the party figures.
struct RowMetadata {
  std::string election_type;
  std::string jurisdiction;
  std::string section;
  RowKind row_kind = RowKind::poll;
  std::optional<std::string> institute;
  std::optional<std::string> client;
  std::optional<std::string> publication_date;
  std::optional<std::string> fieldwork_text;
  std::optional<std::string> fieldwork_start;
  std::optional<std::string> fieldwork_end;
  std::optional<std::string> method;
  std::optional<std::int64_t> sample_size;
  std::optional<double> undecided_percent;
  std::string raw_meta_json;
};

// Reads the metadata cells of a row (date, institute, client, respondents, field period) and
// tells a poll from an election result. An empty default institute stays an empty institute.
RowMetadata metadata_from_row(const CellRow& row, std::string_view url, std::string_view section,
                              std::optional<std::string_view> default_institute);

// Reads the metadata of many rows that share their cleaned column names (one table's rows),
// folding the headings and reading the page address once. A row with other names is read on
// its own, exactly as metadata_from_row reads it.
class RowMetadataReader {
 public:
  RowMetadataReader(std::vector<std::string> cleaned_names, std::string_view url,
                    std::string_view section, std::optional<std::string_view> default_institute);

  // The row must be cleaned already (clean_row).
  RowMetadata read(const CellRow& cleaned_row) const;

 private:
  struct Heading {
    std::string folded;
    std::size_t column = 0;
  };
  // The first non-empty cell under a heading that holds one of the folded candidates.
  std::string lookup(const CellRow& row, const std::vector<std::string>& candidates) const;
  bool fits(const CellRow& row) const;

  std::vector<std::string> names_;
  std::vector<Heading> headings_;
  std::optional<std::size_t> unnamed_column_;
  std::optional<std::size_t> undecided_column_;
  std::string url_;
  std::string election_type_;
  std::string jurisdiction_;
  std::string section_;
  std::optional<std::string> default_institute_;
};

// Copies the metadata's fields into the observation; section and row kind included, which
// a caller with its own view of them sets afterwards.
void apply_metadata(Observation& observation, RowMetadata metadata);

}  // namespace stimmwaage::scrape
