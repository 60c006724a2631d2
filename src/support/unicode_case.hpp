#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::support {

// Full Unicode upper-casing in the root locale ("ß" becomes "SS"); ill-formed UTF-8 pieces
// become U+FFFD.
std::string upper_case(std::string_view text);

// Full Unicode lower-casing in the root locale; ill-formed UTF-8 pieces become U+FFFD.
std::string lower_case(std::string_view text);

}  // namespace stimmwaage::support
