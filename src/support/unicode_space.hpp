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

// The text without Unicode white space at either end. Ill-formed UTF-8 is never white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace stimmwaage::support
