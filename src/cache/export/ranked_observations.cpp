#include "cache/export/ranked_observations.hpp"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <variant>

namespace stimmwaage::cache {

void RankedObservations::load(support::Statement& rows) {
  while (rows.step()) {
    for (std::size_t i = 0; i < columns_; ++i) {
      const support::ValueView value = rows.column_view(static_cast<int>(i));
      Cell& cell = cells_.emplace_back();
      if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        cell.kind = Cell::Kind::integer;
        cell.integer = *integer;
      } else if (const auto* real = std::get_if<double>(&value)) {
        cell.kind = Cell::Kind::real;
        cell.real = *real;
      } else if (const auto* text = std::get_if<std::string_view>(&value)) {
        cell.kind = Cell::Kind::text;
        cell.offset = texts_.size();
        cell.size = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), UINT32_MAX));
        texts_.append(text->substr(0, cell.size));
      }
    }
  }
  loaded_ = true;
}

void RankedObservations::put(const support::ValueView& rank, std::vector<support::ValueView>& values,
                             std::size_t first) const {
  const auto* number = std::get_if<std::int64_t>(&rank);
  if (number == nullptr || *number < 1 || static_cast<std::size_t>(*number) > cells_.size() / columns_) {
    throw std::runtime_error("export record of an observation that was not ranked");
  }
  const std::size_t start = (static_cast<std::size_t>(*number) - 1) * columns_;
  for (std::size_t i = 0; i < columns_; ++i) values[first + i] = view_of(cells_[start + i]);
}

void RankedObservations::clear() {
  std::vector<Cell>().swap(cells_);
  std::string().swap(texts_);
}

support::ValueView RankedObservations::view_of(const Cell& cell) const {
  switch (cell.kind) {
    case Cell::Kind::integer: return cell.integer;
    case Cell::Kind::real: return cell.real;
    case Cell::Kind::text: return std::string_view(texts_).substr(cell.offset, cell.size);
    case Cell::Kind::null: break;
  }
  return std::monostate{};
}

}  // namespace stimmwaage::cache
