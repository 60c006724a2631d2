/*
 * Recognises white space in UTF-8 in two separate ways. unicode_space_length decodes a character
 * and asks ICU, and trimming uses it from both ends, while regex_space_length compares bytes with
 * a fixed list and decodes nothing. The two sets differ, so one cannot stand in for the other.
 */
#include "support/unicode_space.hpp"

#include <unicode/uchar.h>

#include "support/utf8.hpp"

namespace stimmwaage::support {

namespace {

// The separators 0x1C to 0x1F count here, but regex_space_length leaves them out.
bool is_ascii_space(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r') || (byte >= 0x1C && byte <= 0x1F);
}

// The white space character that ends just before the offset; its length, or 0.
std::size_t space_length_before(std::string_view text, std::size_t end) {
  // Needs an end of at least 1, which the loop in trim_unicode_space ensures.
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  if (byte < 0x80) return is_ascii_space(byte) ? 1 : 0;
  // A multi-byte character is at most four bytes long; find where it starts.
  const std::size_t lowest = end >= 4 ? end - 4 : 0;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte: for U+3000, E3 80 80, from the
  // last byte to E3.
  std::size_t start = end - 1;
  while (start > lowest && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::size_t length = unicode_space_length(text.substr(start, end - start));
  // The character must fill the whole span. In C2 A0 80 the no-break space takes two of three
  // bytes, so the stray last byte stops the trimming.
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

std::size_t regex_space_length(std::string_view text, std::size_t at) {
  // Bytes past the end read as 0, which matches no case below, so a cut-off character or an offset
  // at the end gives 0.
  const auto byte = [&](std::size_t offset) {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
  };
  const unsigned char first = byte(0);
  if (first < 0x80) return first == ' ' || (first >= '\t' && first <= '\r') ? 1 : 0;
  if (!may_start_unicode_space(first)) return 0;
  const unsigned char second = byte(1);
  const unsigned char third = byte(2);
  switch (first) {
    case 0xC2: return second == 0x85 || second == 0xA0 ? 2 : 0;
    case 0xE1: return (second == 0x9A && third == 0x80) || (second == 0xA0 && third == 0x8E) ? 3 : 0;
    case 0xE2:
      if (second == 0x80) {
        return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF ? 3 : 0;
      }
      return second == 0x81 && third == 0x9F ? 3 : 0;
    default: return second == 0x80 && third == 0x80 ? 3 : 0;  // U+3000
  }
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = unicode_space_length(text.substr(begin));
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  // Stopping at begin lets a text of white space alone end as an empty view.
  while (end > begin) {
    const std::size_t length = space_length_before(text.substr(0, end), end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace stimmwaage::support
