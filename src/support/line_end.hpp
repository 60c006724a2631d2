#pragma once

#include <string_view>

namespace stimmwaage::support {

// Text files (JSON stores, CSV tables, the summary) end their lines as the platform does.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

}  // namespace stimmwaage::support
