/*
 * Keeps the observations in one flat sequence, columns_ values each, so that a rank leads to its
 * values by arithmetic alone.
 */
#include "cache/export/ranked_observations.hpp"

#include <stdexcept>
#include <variant>

namespace stimmwaage::cache {

void RankedObservations::load(support::Statement& rows) {
  while (rows.step()) {
    for (std::size_t i = 0; i < columns_; ++i) values_.append(rows.column_view(static_cast<int>(i)));
  }
  loaded_ = true;
}

void RankedObservations::put(const support::ValueView& rank, std::vector<support::ValueView>& values,
                             std::size_t first) const {
  const auto* number = std::get_if<std::int64_t>(&rank);
  // Below 1 is tested before the cast, which would turn a negative rank into a huge one.
  if (number == nullptr || *number < 1 || static_cast<std::size_t>(*number) > values_.size() / columns_) {
    throw std::runtime_error("export record of an observation that was not ranked");
  }
  // With 3 columns, rank 2 starts at index 3 and covers 3 to 5.
  const std::size_t start = (static_cast<std::size_t>(*number) - 1) * columns_;
  for (std::size_t i = 0; i < columns_; ++i) values[first + i] = values_[start + i];
}

}  // namespace stimmwaage::cache
