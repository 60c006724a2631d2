#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::support {

// The version of the build, from the project's own setting.
inline constexpr std::string_view PROGRAM_VERSION = STIMMWAAGE_VERSION;

// The first line of every program's --version: the program's name and the version.
inline std::string version_line(std::string_view program) {
  return std::string(program) + " " + std::string(PROGRAM_VERSION) + "\n";
}

}  // namespace stimmwaage::support
