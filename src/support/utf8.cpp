/*
 * Validation and repair both advance by the length utf8_character_at reports, which is at least
 * one byte even for an ill-formed piece, so their loops end. That function alone decides what
 * counts as well-formed.
 */
#include "support/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <unicode/utf8.h>

namespace stimmwaage::support {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

}  // namespace

// ICU's U8_NEXT takes 32-bit offsets, so it is given a window of at most four bytes (the
// longest sequence) and very long texts stay safe.
Utf8Character utf8_character_at(std::string_view text, std::size_t offset) {
  // The offset must lie inside the text, since the first byte is read unchecked.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + offset);
  if (bytes[0] < 0x80) return {1, bytes[0]};
  const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - offset, 4));
  std::int32_t index = 0;
  UChar32 code_point = 0;
  // U8_NEXT moves index past what it consumed and makes code_point negative on an error. For E2 82
  // 41 it stops after two bytes, so the "A" is read next as a character of its own.
  U8_NEXT(bytes, index, window, code_point);
  if (code_point < 0) return {static_cast<std::size_t>(index), std::nullopt};
  return {static_cast<std::size_t>(index), static_cast<char32_t>(code_point)};
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // Most texts are mostly ASCII, which needs no decoding.
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const Utf8Character character = utf8_character_at(text, offset);
    if (!character.code_point) return offset;
    offset += character.length;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text); }

std::string invalid_utf8_file_text(std::string_view file, std::size_t offset) {
  return std::string(file) + ": kein gültiges UTF-8 (Byte " + std::to_string(offset + 1) + ")";
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  // Just a starting capacity: an ill-formed piece of one byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const Utf8Character character = utf8_character_at(text, offset);
    if (character.code_point) {
      out.append(text.substr(offset, character.length));
    } else {
      out.append(REPLACEMENT_CHARACTER);
    }
    offset += character.length;
  }
  return out;
}

}  // namespace stimmwaage::support
