#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scrape/records.hpp"
#include "support/value.hpp"

namespace stimmwaage::scrape {

// The records as table cells, in the order of their field lists; an absent member is an empty
// cell.

template <typename T>
support::Value optional_value(const std::optional<T>& value) {
  if (!value) {
    return std::monostate{};
  }
  return support::Value(*value);
}

template <std::size_t N>
std::vector<std::string> column_names(const std::array<std::string_view, N>& fields) {
  return {fields.begin(), fields.end()};
}

std::vector<support::Value> page_cells(const Page& page);
std::vector<support::Value> observation_cells(const Observation& observation);
std::vector<support::Value> coalition_cells(const CoalitionRow& row);

}  // namespace stimmwaage::scrape
