/*
 * Walks the text one decoded character at a time and copies the original bytes of those that are
 * not marks.
 */
#include "support/unicode_marks.hpp"

#include <unicode/uchar.h>

#include "support/utf8.hpp"

namespace stimmwaage::support {

std::string remove_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const Utf8Character character = utf8_character_at(text, offset);
    // The code point is tested first because an ill-formed piece has none. "e" followed by U+0301
    // comes out as "e".
    const bool mark = character.code_point &&
                      (U_GET_GC_MASK(static_cast<UChar32>(*character.code_point)) & U_GC_M_MASK) != 0;
    if (!mark) out.append(text.substr(offset, character.length));
    offset += character.length;
  }
  return out;
}

}  // namespace stimmwaage::support
