#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::support {

// Text files (JSON stores, CSV tables, the summary) end their lines as the platform does.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

// The text with every line break that is a lone "\n" written as LINE_END; a "\r\n" already
// there stays one. The text itself where LINE_END is "\n".
std::string with_platform_line_ends(std::string text);

}  // namespace stimmwaage::support
