#pragma once

#include <cstddef>
#include <string_view>

namespace stimmwaage::support {

// Whether the character at the start of the text is Unicode white space (the no-break space
// included); its length in bytes, or 0 when it is not.
std::size_t unicode_space_length(std::string_view text);

// The text without Unicode white space at either end. Ill-formed UTF-8 is never white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace stimmwaage::support
