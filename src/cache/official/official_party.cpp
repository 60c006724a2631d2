/*
 * Reduces the party labels of official pages to codes that can be compared across pages. A label
 * is first cleaned of footnote marks and soft hyphens, then tested in lower case against known
 * spellings, the first hit deciding. A label that fits none comes back cleaned but otherwise as
 * written. The removal of superscript digits also serves the number cells.
 */
#include "cache/official/official_party.hpp"

#include "cache/official/official_text.hpp"
#include "scrape/text_parsing.hpp"
#include "support/patterns.hpp"
#include "support/unicode_case.hpp"
#include "support/unicode_marks.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::cache {
namespace {

using support::Pattern;

constexpr std::string_view NO_BREAK_SPACE = "\u00A0";

const Pattern& superscript_digit() {
  // The superscripts 1, 2 and 3 lie outside the block that holds the others, hence their separate
  // code points.
  static const Pattern pattern(R"([\x{00B9}\x{00B2}\x{00B3}\x{2070}\x{2074}-\x{2079}])");
  return pattern;
}

// Further marks the site's labels carry: "*", and an ogonek and a letter l with stroke that
// some pages show where a footnote sign was mis-encoded.
const Pattern& other_footnote_mark() {
  static const Pattern pattern(R"([*\x{02DB}\x{0142}])");
  return pattern;
}

const Pattern& trailing_number() {
  // The number must follow white space and end the label: "SPD 2" becomes "SPD", while "Bündnis
  // 90/Die Grünen" keeps its 90.
  static const Pattern pattern(R"(\s+\d+$)");
  return pattern;
}

std::string trimmed(std::string_view text) { return std::string(support::trim_unicode_space(text)); }

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

std::string cleaned_label(std::string_view label) {
  std::string text(label);
  scrape::replace_every(text, NO_BREAK_SPACE, " ");
  text = trimmed(collapse_white_space_runs(without_soft_hyphens(text)));
  text = support::remove_marks(text);
  // Trimmed again, since a mark set off by a blank leaves that blank behind: "SPD *" becomes
  // "SPD".
  text = trimmed(other_footnote_mark().replace_all(remove_superscript_digits(text), ""));
  return trimmed(trailing_number().replace_all(text, ""));
}

}  // namespace

std::string remove_superscript_digits(std::string_view text) { return superscript_digit().replace_all(text, ""); }

std::string clean_official_party(std::string_view label) {
  std::string text = cleaned_label(label);
  const std::string lower = support::lower_case(text);
  // The alliance is matched whole, so that "CDU" or "CSU" alone stays as written, whereas the next
  // two tests accept a name anywhere in the label.
  if (lower == "cdu/csu" || lower == "cdu + csu" || lower == "(cdu + csu)") return "CDU/CSU";
  if (contains(lower, "grüne") || contains(lower, "gruene")) return "GRUENE";
  if (contains(lower, "linke") || contains(lower, "pds")) return "LINKE";
  if (lower == "freie wähler" || lower == "freie waehler") return "FREIE WÄHLER";
  if (lower == "die partei" || lower == "partei") return "Die PARTEI";
  if (lower == "ödp" || lower == "ökologisch-demokratische partei" || lower == "oedp") return "ÖDP";
  if (lower.starts_with("sonstige")) return "SONSTIGE";
  return text;
}

}  // namespace stimmwaage::cache
