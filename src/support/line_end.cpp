/*
 * Copies the text character by character, writing LINE_END for a "\n" unless a "\r" precedes it,
 * so a second conversion changes nothing.
 */
#include "support/line_end.hpp"

namespace stimmwaage::support {

std::string with_platform_line_ends(std::string text) {
  if (LINE_END == "\n") return text;
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      out += LINE_END;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace stimmwaage::support
