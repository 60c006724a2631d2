#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::support {

// The text without its combining marks (every character of a general category M: Mn, Mc, Me).
// Precomposed letters keep their accents; ill-formed UTF-8 pieces are kept as they are.
std::string remove_marks(std::string_view text);

}  // namespace stimmwaage::support
