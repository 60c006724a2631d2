/*
 * Normalizes text by pattern or literal replacement: white space runs become one blank or vanish,
 * and soft hyphens are dropped.
 */
#include "cache/official/official_text.hpp"

#include "scrape/text_parsing.hpp"
#include "support/patterns.hpp"

namespace stimmwaage::cache {
namespace {

// The pattern is built on first use and then shared by both white space functions.
const support::Pattern& white_space_run() {
  static const support::Pattern pattern(R"(\s+)");
  return pattern;
}

}  // namespace

std::string collapse_white_space_runs(std::string_view text) { return white_space_run().replace_all(text, " "); }

std::string remove_white_space(std::string_view text) { return white_space_run().replace_all(text, ""); }

std::string without_soft_hyphens(std::string_view text) {
  std::string out(text);
  scrape::replace_every(out, "\u00AD", "");
  return out;
}

}  // namespace stimmwaage::cache
