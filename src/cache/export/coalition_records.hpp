#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cache/export/site_data_writer.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The records of "coalitions_named.json" in their order, as COALITIONS_QUERY gives them, without
// sorting the observations' columns along with millions of coalition rows: the dated poll and
// result observations are ranked once in a temporary table of the connection, the coalition
// rows are sorted by those ranks, and each record takes its observation's columns from memory.
// The sort then moves half the bytes, and no observation is looked up in the database again.
class CoalitionRecords final : public RecordSource {
 public:
  // Prepares everything on the connection, which must outlive the object; fails at once when
  // the database lacks a table or column.
  explicit CoalitionRecords(support::Database& db);

  std::vector<std::string> column_names() const override;
  bool next(std::vector<support::ValueView>& values) override;

 private:
  // observation_id, election_type, jurisdiction, publication_date, institute, row_kind, url
  static constexpr std::size_t OBSERVATION_COLUMNS = 7;
  // One observation column: an integer, a real, a text in texts_ or no value.
  struct Cell {
    enum class Kind : std::uint8_t { null, integer, real, text } kind = Kind::null;
    std::uint32_t size = 0;  // of a text
    union {
      std::int64_t integer = 0;
      double real;
      std::size_t offset;  // of a text
    };
  };

  void load_observations();
  support::ValueView view_of(const Cell& cell) const;

  support::Statement rows_;
  support::Statement observations_query_;
  // The columns of each observation in rank order, the first of rank 1; their texts side by side
  // in one block, since tens of thousands of small strings would take twice the room.
  std::vector<Cell> cells_;
  std::string texts_;
  bool loaded_ = false;
};

}  // namespace stimmwaage::cache
