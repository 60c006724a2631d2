#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// Well-formed UTF-8 in the strict sense: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// The byte offset (from 0) of the first ill-formed piece; no value for valid UTF-8.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);
// "{file}: kein gültiges UTF-8 (Byte {n})" with n counted from 1, for a file whose bytes
// are not UTF-8 text.
std::string invalid_utf8_file_text(std::string_view file, std::size_t offset);

// The text with every ill-formed piece replaced by U+FFFD, one per maximal subpart (the
// replacement practice Unicode recommends and that browsers and ICU follow).
std::string replace_invalid_utf8(std::string_view text);

// The character at a byte offset inside the text: the bytes it takes (for an ill-formed
// piece, its maximal subpart) and its code point, no value when it is ill-formed.
struct Utf8Character {
  std::size_t length;
  std::optional<char32_t> code_point;
};
Utf8Character utf8_character_at(std::string_view text, std::size_t offset);

}  // namespace stimmwaage::support
