#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scrape/kinds.hpp"

namespace stimmwaage::scrape {

// The scraper's plain records. Field names and order are the columns of the poll database
// and of the CSV tables; the writers insert them by position, kinds by their names.

struct Page {
  std::int64_t page_id = 0;
  std::string url;
  PageKind kind = PageKind::other;
  std::string title;
  std::string fetched_at;
  std::string raw_path;
};

inline constexpr std::array<std::string_view, 6> PAGE_FIELDS = {
    "page_id", "url", "kind", "title", "fetched_at", "raw_path"};

struct Observation {
  std::int64_t observation_id = 0;
  std::int64_t page_id = 0;
  std::int64_t table_index = 0;
  std::int64_t row_index = 0;
  std::string url;
  PageKind page_kind = PageKind::other;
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

inline constexpr std::array<std::string_view, 20> OBSERVATION_FIELDS = {
    "observation_id", "page_id", "table_index", "row_index", "url",
    "page_kind", "election_type", "jurisdiction", "section", "row_kind",
    "institute", "client", "publication_date", "fieldwork_text", "fieldwork_start",
    "fieldwork_end", "method", "sample_size", "undecided_percent", "raw_meta_json"};

// Where an observation was read from, counted as the page's raw cells count tables and rows,
// and whether the run carried it over from the previous database. An observation without a
// row of its own (an overview column, a carried-over one) or whose row the raw cells do not
// list has no position.
struct ObservationSource {
  std::int64_t observation_id = 0;
  bool archived = false;
  std::optional<std::int64_t> raw_table_index;
  std::optional<std::int64_t> raw_row_index;
};

inline constexpr std::array<std::string_view, 4> OBSERVATION_SOURCE_FIELDS = {
    "observation_id", "archived", "raw_table_index", "raw_row_index"};

struct PartyValue {
  std::int64_t observation_id = 0;
  std::string party;
  double percent = 0.0;
  std::string raw_value;
};

inline constexpr std::array<std::string_view, 4> PARTY_VALUE_FIELDS = {
    "observation_id", "party", "percent", "raw_value"};

struct RawCell {
  std::int64_t page_id = 0;
  std::int64_t table_index = 0;
  std::int64_t row_index = 0;
  std::int64_t col_index = 0;
  std::string cell_text;
};

inline constexpr std::array<std::string_view, 5> RAW_CELL_FIELDS = {
    "page_id", "table_index", "row_index", "col_index", "cell_text"};

// One party combination of one observation with its seat projection.
struct CoalitionRow {
  std::int64_t observation_id = 0;
  std::string coalition;
  std::optional<std::string> coalition_name;
  std::int64_t party_count = 0;
  double percent_sum = 0.0;
  double eligible_percent_sum = 0.0;
  std::int64_t seat_estimate = 0;
  std::int64_t parliament_seats_model = 0;
  std::int64_t majority = 0;
  // Always the one fixed description of the seat model (SEAT_MODEL); a view keeps millions of
  // rows small, so it must point at text that outlives the row, never at a temporary.
  std::string_view seat_model;
};

inline constexpr std::array<std::string_view, 10> COALITION_ROW_FIELDS = {
    "observation_id", "coalition", "coalition_name", "party_count", "percent_sum",
    "eligible_percent_sum", "seat_estimate", "parliament_seats_model", "majority", "seat_model"};

// The scraper program's data folder, relative to the folder it is started in, and the folder
// of raw pages inside a data folder.
inline constexpr std::string_view OUT_DIR = "data";
inline constexpr std::string_view RAW_DIR = "raw_html";

}  // namespace stimmwaage::scrape
