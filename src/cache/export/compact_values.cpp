/*
 * Keeps row values as small cells of equal size, with all texts joined in one string; a cell finds
 * its text by offset and length, which stay right when the string grows and moves.
 */
#include "cache/export/compact_values.hpp"

#include <algorithm>
#include <climits>
#include <variant>

namespace stimmwaage::cache {

void CompactValues::append(const support::ValueView& value) {
  // A new cell starts as null, so a value that matches no branch below is stored as no value.
  Cell& cell = cells_.emplace_back();
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    cell.kind = Cell::Kind::integer;
    cell.integer = *integer;
  } else if (const auto* real = std::get_if<double>(&value)) {
    cell.kind = Cell::Kind::real;
    cell.real = *real;
  } else if (const auto* text = std::get_if<std::string_view>(&value)) {
    // A text of 4 GB is no text of a poll; it is cut rather than wrapped around.
    cell.kind = Cell::Kind::text;
    cell.offset = texts_.size();
    cell.size = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), UINT32_MAX));
    texts_.append(text->substr(0, cell.size));
  }
}

// The index is not checked and must be below size().
support::ValueView CompactValues::operator[](std::size_t index) const {
  const Cell& cell = cells_[index];
  switch (cell.kind) {
    case Cell::Kind::integer: return cell.integer;
    case Cell::Kind::real: return cell.real;
    case Cell::Kind::text: return std::string_view(texts_).substr(cell.offset, cell.size);
    case Cell::Kind::null: break;
  }
  return std::monostate{};
}

void CompactValues::clear() {
  // Swapping with an empty temporary releases the memory; the containers' own clear() would
  // usually keep their capacity.
  std::vector<Cell>().swap(cells_);
  std::string().swap(texts_);
}

}  // namespace stimmwaage::cache
