#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stimmwaage::tray {

// Where below the site folder a request target points: its path without query and
// fragment, percent-escapes decoded, split at "/" and "\" (a separator on Windows, so it
// is one everywhere), with empty and "." segments dropped and each ".." taking back the
// segment before it but never climbing above the folder itself.
struct SitePath {
  std::vector<std::string> segments;
  bool trailing_slash = false;  // the target named a folder ("/", "/data/")
};

// No value for a target that cannot name a file: not starting with "/", a broken
// escape, a NUL byte, or bytes that are not well-formed UTF-8 (overlong forms of "." and
// "/" included) once decoded.
std::optional<SitePath> site_path_from_target(std::string_view target);

// The path again as an absolute, escaped target, always starting with a single "/".
std::string target_from_site_path(const SitePath& path);

// Decodes %XX escapes; no value when a "%" is not followed by two hex digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace stimmwaage::tray
