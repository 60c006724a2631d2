#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// Case folding of the ASCII letters only, for names that protocols and markup define in
// ASCII (tag and attribute names, charset parameters, host names); other bytes stay as they
// are, whatever the locale.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace stimmwaage::support
