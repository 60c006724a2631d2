#include "support/page_decoding.hpp"

#include "support/ascii_case.hpp"
#include "support/body_decoding.hpp"
#include "support/patterns.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::support {
namespace {

// Browsers look for the meta element this far into the page.
constexpr std::size_t META_PRESCAN_BYTES = 1024;

const Pattern& meta_charset() {
  static const Pattern pattern(R"(<meta\b[^>]*?charset\s*=\s*["']?\s*([A-Za-z0-9_.:()-]+))", PATTERN_CASELESS);
  return pattern;
}

std::optional<std::string> byte_order_mark_charset(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return "UTF-8";
  if (bytes.starts_with("\xFF\xFE")) return "UTF-16LE";
  if (bytes.starts_with("\xFE\xFF")) return "UTF-16BE";
  return std::nullopt;
}

// Labels as browsers read them: pages labelled Latin-1 or ASCII are written in windows-1252,
// whose dashes and quotes fill the range that Latin-1 leaves to control characters; a page
// read byte by byte cannot be UTF-16, whatever it says.
std::string browser_charset(std::string label) {
  const std::string lower = ascii_lower(label);
  if (lower == "iso-8859-1" || lower == "iso8859-1" || lower == "latin1" || lower == "l1" ||
      lower == "us-ascii" || lower == "ascii") {
    return "windows-1252";
  }
  if (lower.starts_with("utf-16")) return "UTF-8";
  return label;
}

// The charset parameter of the Content-Type, only when the answer names one: a text type
// without one is not a declaration, whatever default HTTP once gave it.
std::optional<std::string> explicit_charset(std::optional<std::string_view> content_type) {
  if (!content_type) return std::nullopt;
  const std::size_t parameters = content_type->find(';');
  if (parameters == std::string_view::npos) return std::nullopt;
  // declared_charset reports a charset for a non-text type only when the parameter is there.
  return declared_charset("application/octet-stream" + std::string(content_type->substr(parameters)));
}

std::string decode_unlabelled(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  if (auto declared = meta_declared_charset(bytes)) return decode_as(bytes, browser_charset(*declared));
  if (auto detected = detect_charset(bytes)) return decode_as(bytes, *detected);
  return decode_as(bytes, "windows-1252");
}

}  // namespace

std::optional<std::string> meta_declared_charset(std::string_view bytes) {
  const auto match = meta_charset().search(bytes.substr(0, META_PRESCAN_BYTES));
  if (!match) return std::nullopt;
  return std::string(*match->group(1));
}

std::string decode_page_file(std::string_view bytes) {
  if (auto marked = byte_order_mark_charset(bytes)) return decode_as(bytes, *marked);
  return decode_unlabelled(bytes);
}

std::string decode_fetched_page(std::string_view bytes, std::optional<std::string_view> content_type) {
  if (auto marked = byte_order_mark_charset(bytes)) return decode_as(bytes, *marked);
  if (auto declared = explicit_charset(content_type)) return decode_as(bytes, browser_charset(*declared));
  return decode_unlabelled(bytes);
}

std::string with_lf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
      continue;
    }
    out.push_back('\n');
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace stimmwaage::support
