#pragma once

#include <vector>

#include "cache/export/compact_values.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Some columns of many observations, held in rank order for records that are written in an
// order the database gives by rank.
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
  void clear() { values_.clear(); }

 private:
  std::size_t columns_;
  CompactValues values_;
  bool loaded_ = false;
};

}  // namespace stimmwaage::cache
