#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Some columns of many observations, held in rank order for records that are written in an
// order the database gives by rank: numbers in place, texts side by side in one block, since
// tens of thousands of small strings would take twice the room.
class RankedObservations {
 public:
  explicit RankedObservations(std::size_t columns) : columns_(columns) {}

  // Every row of the statement (which has at least the columns), the first as rank 1.
  void load(support::Statement& rows);
  bool loaded() const { return loaded_; }
  // The columns of the observation of the rank into values from position first on; throws when
  // no observation has that rank.
  void put(const support::ValueView& rank, std::vector<support::ValueView>& values, std::size_t first = 0) const;
  // Gives the memory back.
  void clear();

 private:
  // One column: an integer, a real, a text in texts_ or no value.
  struct Cell {
    enum class Kind : std::uint8_t { null, integer, real, text } kind = Kind::null;
    std::uint32_t size = 0;  // of a text
    union {
      std::int64_t integer = 0;
      double real;
      std::size_t offset;  // of a text
    };
  };

  support::ValueView view_of(const Cell& cell) const;

  std::size_t columns_;
  std::vector<Cell> cells_;
  std::string texts_;
  bool loaded_ = false;
};

}  // namespace stimmwaage::cache
