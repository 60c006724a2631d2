#pragma once

#include <cstddef>
#include <string_view>

namespace stimmwaage::support {

// Whether the character at the start of the text is Unicode white space (the no-break space
// included); its length in bytes, or 0 when it is not.
std::size_t unicode_space_length(std::string_view text);

// Whether a byte can start a white space character beyond ASCII (U+0085, U+00A0, U+1680,
// U+180E, U+2000 to U+205F, U+3000): false means that no such character starts there.
constexpr bool may_start_unicode_space(unsigned char byte) {
  return byte == 0xC2 || byte == 0xE1 || byte == 0xE2 || byte == 0xE3;
}

// The length of the white space character at the offset as a Unicode-aware regular
// expression's \s reads it, or 0: tab, line feed, vertical tab, form feed, carriage return and
// space, and beyond ASCII U+0085, U+00A0, U+1680, U+180E, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000. A character that is not well-formed is never white space.
std::size_t regex_space_length(std::string_view text, std::size_t at);

// The text without Unicode white space at either end. Ill-formed UTF-8 is never white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace stimmwaage::support
