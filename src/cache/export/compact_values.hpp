#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Values of database rows held compactly: numbers in place, texts side by side in one block,
// since hundreds of thousands of small strings would take twice the room. The views handed
// out stay valid until the next append or clear.
class CompactValues {
 public:
  void append(const support::ValueView& value);
  support::ValueView operator[](std::size_t index) const;
  std::size_t size() const { return cells_.size(); }
  // Gives the memory back.
  void clear();

 private:
  // One value: an integer, a real, a text in texts_ or no value.
  struct Cell {
    enum class Kind : std::uint8_t { null, integer, real, text } kind = Kind::null;
    std::uint32_t size = 0;  // of a text
    union {
      std::int64_t integer = 0;
      double real;
      std::size_t offset;  // of a text
    };
  };

  std::vector<Cell> cells_;
  std::string texts_;
};

}  // namespace stimmwaage::cache
