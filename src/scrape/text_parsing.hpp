#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/patterns.hpp"

namespace stimmwaage::scrape {

// The value patterns, compiled once on first use and shared.
// A number with decimal comma or point, then a percent sign; group "num".
const support::Pattern& percent_pattern();
// A day-first date with dots; groups "day", "month", "year".
const support::Pattern& date_pattern();
// A year 19xx or 20xx standing as a whole word.
const support::Pattern& year_pattern();
// A survey method code as a whole word (any case) with an optional bullet or hyphen; group 1.
const support::Pattern& method_pattern();
// A sample size: digits grouped in threes by dots or whitespace, or a run of three to six digits.
const support::Pattern& sample_pattern();

// Heading text to party code, in the site's order; lookups are exact and case-sensitive.
extern const std::array<std::pair<std::string_view, std::string_view>, 47> PARTY_ALIASES;

// The text without any of the characters at either end; by default without spaces.
std::string strip_chars(std::string_view text, std::string_view chars = " ");
// Every occurrence of from (never empty), left to right, replaced by to.
void replace_every(std::string& text, std::string_view from, std::string_view to);

std::string clean_text(std::optional<std::string_view> value);
// The same cleaning done to the text itself, which most texts need no copy for.
void clean_text_in_place(std::string& text);
std::string strip_accents_for_code(std::string_view text);
std::string normalize_party(std::string_view text);
std::optional<double> parse_percent(std::string_view text);
std::optional<std::string> parse_date(std::string_view text);
std::optional<int> infer_year(const std::vector<std::string_view>& texts);

struct Fieldwork {
  std::optional<std::string> start;
  std::optional<std::string> end;
};
Fieldwork parse_fieldwork(std::string_view text, std::optional<std::string_view> publication_date);

struct SampleAndMethod {
  std::optional<std::int64_t> sample_size;
  std::optional<std::string> method;
};
SampleAndMethod parse_sample_and_method(std::string_view text);

}  // namespace stimmwaage::scrape
