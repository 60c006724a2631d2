#include "support/unicode_space.hpp"

#include <unicode/uchar.h>

#include "support/utf8.hpp"

namespace stimmwaage::support {

namespace {

bool is_ascii_space(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r') || (byte >= 0x1C && byte <= 0x1F);
}

// The white space character that ends just before the offset; its length, or 0.
std::size_t space_length_before(std::string_view text, std::size_t end) {
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  if (byte < 0x80) return is_ascii_space(byte) ? 1 : 0;
  // A multi-byte character is at most four bytes long; find where it starts.
  const std::size_t lowest = end >= 4 ? end - 4 : 0;
  std::size_t start = end - 1;
  while (start > lowest && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::size_t length = unicode_space_length(text.substr(start, end - start));
  return length == end - start ? length : 0;
}

}  // namespace

std::size_t unicode_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return is_ascii_space(first) ? 1 : 0;
  const Utf8Character character = utf8_character_at(text, 0);
  if (!character.code_point) return 0;
  return u_isUWhiteSpace(static_cast<UChar32>(*character.code_point)) ? character.length : 0;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = unicode_space_length(text.substr(begin));
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = space_length_before(text.substr(0, end), end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace stimmwaage::support
