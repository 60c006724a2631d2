/*
 * Finds a file's content type by looking up its lower-cased extension in a fixed table, with a
 * general binary type for the rest.
 */
#include "tray/content_type.hpp"

#include <array>
#include <string>
#include <utility>

#include "support/ascii_case.hpp"

namespace stimmwaage::tray {
namespace {

// Keys need lower case and the leading dot to match the lookup. The size must equal the number of
// rows: a larger one would leave an empty key at the end, which a file without extension would
// match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> CONTENT_TYPES{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".csv", "text/csv; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".xml", "application/xml"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".pdf", "application/pdf"},
    {".sqlite", "application/vnd.sqlite3"},
}};

}  // namespace

std::string_view content_type_for(const std::filesystem::path& file) {
  // Only the last extension counts: "Logo.PNG" gives ".png" and "app.js.map" gives ".map".
  const std::string extension = support::ascii_lower(file.extension().string());
  for (const auto& [known, type] : CONTENT_TYPES) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace stimmwaage::tray
