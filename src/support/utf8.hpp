#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::support {

// Well-formed UTF-8 in the strict sense: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The text with every ill-formed piece replaced by U+FFFD, one per maximal subpart (the
// replacement practice Unicode recommends and that browsers and ICU follow).
std::string replace_invalid_utf8(std::string_view text);

}  // namespace stimmwaage::support
