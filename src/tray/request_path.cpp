/*
 * Turns a request's target into a list of names below the site folder, and such a list back into
 * an escaped address. The order of steps matters: query and fragment are cut off first, so an
 * escaped "?" (%3F) stays part of a name, and the splitting follows the decoding, so "%2e%2e%2f"
 * acts just as "../" does. Decoding happens once: "%252e" ends as the name "%2e".
 */
#include "tray/request_path.hpp"

#include <fmt/format.h>

#include "support/utf8.hpp"

namespace stimmwaage::tray {
namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Windows reads "C:x" as a drive and "x::$DATA" as a stream of the file, not a name.
bool is_plain_name(std::string_view segment) {
#ifdef _WIN32
  return segment.find(':') == std::string_view::npos;
#else
  (void)segment;
  return true;
#endif
}

bool stays_unescaped(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must lie inside the text: with i = 0, "%41" (size 3) passes and "%4" (size 2)
    // fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto high = hex_value(text[i + 1]);
    const auto low = hex_value(text[i + 2]);
    if (!high || !low) return std::nullopt;
    decoded += static_cast<char>(*high * 16 + *low);
    i += 2;
  }
  return decoded;
}

std::optional<SitePath> site_path_from_target(std::string_view target) {
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto decoded = percent_decode(target);
  if (!decoded || decoded->find('\0') != std::string::npos || !support::is_valid_utf8(*decoded)) {
    return std::nullopt;
  }
  SitePath path;
  path.trailing_slash = is_separator(decoded->back());
  std::size_t start = 0;
  // For "/data/" the starts are 0, 1 and 6, the last giving an empty segment that is dropped;
  // start 7 ends the loop.
  while (start <= decoded->size()) {
    std::size_t end = start;
    while (end < decoded->size() && !is_separator((*decoded)[end])) ++end;
    const std::string_view segment = std::string_view(*decoded).substr(start, end - start);
    if (segment == "..") {
      // With nothing left to take back, ".." has no effect: "/a/../../b" ends as just "b".
      if (!path.segments.empty()) path.segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      if (!is_plain_name(segment)) return std::nullopt;
      path.segments.emplace_back(segment);
    }
    start = end + 1;
  }
  return path;
}

std::string target_from_site_path(const SitePath& path) {
  std::string target;
  for (const auto& segment : path.segments) {
    target += '/';
    // Bytes are taken as unsigned so that those above 127 escape as two digits: "ü" gives
    // "%C3%BC".
    for (const unsigned char c : segment) {
      if (stays_unescaped(c)) {
        target += static_cast<char>(c);
      } else {
        target += fmt::format("%{:02X}", c);
      }
    }
  }
  // Without segments the loop wrote nothing, so the site folder itself becomes "/" whatever
  // trailing_slash says.
  if (target.empty() || path.trailing_slash) target += '/';
  return target;
}

}  // namespace stimmwaage::tray
