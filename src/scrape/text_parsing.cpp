#include "scrape/text_parsing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>

#include "support/unicode_case.hpp"
#include "support/unicode_space.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::scrape {

using support::Pattern;

const std::array<std::pair<std::string_view, std::string_view>, 47> PARTY_ALIASES = {{
    {"CDU / CSU", "CDU/CSU"},
    {"CDU/CSU", "CDU/CSU"},
    {"UNION", "CDU/CSU"},
    {"CDU", "CDU"},
    {"CSU", "CSU"},
    {"SPD", "SPD"},
    {"GRUENE", "GRUENE"},
    {"GRÜNE", "GRUENE"},
    {"GRÜNEN", "GRUENE"},
    {"GRUENEN", "GRUENE"},
    {"B90/GRÜNE", "GRUENE"},
    {"B90/GRUENE", "GRUENE"},
    {"FDP", "FDP"},
    {"LINKE", "LINKE"},
    {"DIE LINKE", "LINKE"},
    {"PDS", "LINKE"},
    {"LINKE.PDS", "LINKE"},
    {"WASG", "WASG"},
    {"AFD", "AfD"},
    {"AfD", "AfD"},
    {"FW", "FW"},
    {"FREIE WÄHLER", "FW"},
    {"FREIE WAEHLER", "FW"},
    {"FREIE WÄHLER/FW", "FW"},
    {"BSW", "BSW"},
    {"PIRATEN", "PIRATEN"},
    {"SSW", "SSW"},
    {"BIW", "BIW"},
    {"NPD", "NPD"},
    {"REP", "REP"},
    {"DVU", "DVU"},
    {"ÖDP", "OEDP"},
    {"OEDP", "OEDP"},
    {"FAMILIE", "FAMILIE"},
    {"TIERSCHUTZ", "TIERSCHUTZ"},
    {"PARTEI", "PARTEI"},
    {"SCHILL", "SCHILL"},
    {"PRO NRW", "PRO NRW"},
    {"PRO", "PRO"},
    {"SONSTIGE", "SONSTIGE"},
    {"SONST.", "SONSTIGE"},
    {"SONST", "SONSTIGE"},
    {"SON", "SONSTIGE"},
    {"Sonstige", "SONSTIGE"},
    {"GAL", "GRUENE"},
    {"Nichtwähler/ Unentschl.", "NICHTWAEHLER_UNENTSCHLOSSEN"},
    {"Nichtwähler/Unentschl.", "NICHTWAEHLER_UNENTSCHLOSSEN"},
}};

const Pattern& percent_pattern() {
  static const Pattern pattern(R"((?P<num>\d+(?:[,.]\d+)?)\s*%)");
  return pattern;
}

const Pattern& date_pattern() {
  static const Pattern pattern(R"((?P<day>\d{1,2})\.(?P<month>\d{1,2})\.(?P<year>\d{4}))");
  return pattern;
}

const Pattern& year_pattern() {
  static const Pattern pattern(R"(\b(19|20)\d{2}\b)");
  return pattern;
}

const Pattern& method_pattern() {
  static const Pattern pattern("\\b(TOM|CATI|CAWI|O|T|F)\\b\\s*(?:[\u2022\\-]\\s*)?",
                               support::PATTERN_CASELESS);
  return pattern;
}

const Pattern& sample_pattern() {
  static const Pattern pattern(R"((?<!\d)(\d{1,3}(?:[.\s]\d{3})+|\d{3,6})(?!\d))");
  return pattern;
}

namespace {

const Pattern& field_period_pattern() {
  static const Pattern pattern(
      "(?P<d1>\\d{1,2})\\.(?:(?P<m1>\\d{1,2})\\.)?\\s*[\u2013-]\\s*"
      "(?P<d2>\\d{1,2})\\.(?P<m2>\\d{1,2})\\.?(?P<y2>\\d{4})?");
  return pattern;
}

const Pattern& whitespace_run_pattern() {
  static const Pattern pattern(R"(\s+)");
  return pattern;
}

// The table reader marks repeated column headings with ".1", ".2", ...
const Pattern& copy_suffix_pattern() {
  static const Pattern pattern(R"(\.\d+$)");
  return pattern;
}

namespace {

// Whether the text's only white space is single spaces: no control character, nothing that
// could be white space beyond ASCII (each starts with a byte that may_start_unicode_space
// admits), and no two spaces in a row. Collapsing leaves such a text as it is, and most cell
// texts are such texts, a cell that holds a whole nested table too: checked at the speed of a
// scan, a page of deeply nested tables is read in time that grows with its size alone.
bool has_single_spaces_only(std::string_view text) {
  bool after_space = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || support::may_start_unicode_space(byte) || (byte == ' ' && after_space)) return false;
    after_space = byte == ' ';
  }
  return true;
}

}  // namespace

std::string collapse_whitespace(std::string_view text) {
  if (has_single_spaces_only(text)) return strip_chars(text);
  return strip_chars(whitespace_run_pattern().replace_all(text, " "));
}

std::optional<std::string_view> alias_code(std::string_view heading) {
  for (const auto& [alias, code] : PARTY_ALIASES) {
    if (alias == heading) return code;
  }
  return std::nullopt;
}

bool is_code_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '+' || c == ' ' ||
         c == '.' || c == '-';
}

// A group of one to four digits (day, month, year) as a number; no value when it is absent.
std::optional<int> small_number(std::optional<std::string_view> digits) {
  if (!digits) return std::nullopt;
  const auto value = support::digits_value(*digits);
  if (!value || *value > 99999) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<std::string> iso_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || day < 1) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  // Digit by digit: up to three dates are read from every poll row.
  std::string text = "0000-00-00";
  const auto put = [&text](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(0, year, 4);
  put(5, month, 2);
  put(8, day, 2);
  return text;
}

// Reads "123" or "123.45" written with ASCII digits; no value when not finite as a double.
std::optional<double> decimal_value(std::string_view whole, std::string_view fraction) {
  std::string text(whole);
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too small for a double reads as zero; too large has no value.
    if (whole.find_first_not_of('0') == std::string_view::npos) return 0.0;
    return std::nullopt;
  }
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> reference_year(std::string_view cleaned,
                                  std::optional<std::string_view> publication_date) {
  // A publication date that does not begin with a year is treated like none.
  if (publication_date && !publication_date->empty()) {
    if (const auto year = small_number(publication_date->substr(0, 4))) return year;
  }
  return infer_year({cleaned});
}

}  // namespace

std::string strip_chars(std::string_view text, std::string_view chars) {
  const std::size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(chars);
  return std::string(text.substr(first, last - first + 1));
}

void replace_every(std::string& text, std::string_view from, std::string_view to) {
  std::size_t position = text.find(from);
  if (position == std::string::npos) return;
  // Built anew rather than replaced in place, which would move the rest for every match.
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t done = 0;
  while (position != std::string::npos) {
    replaced.append(text, done, position - done);
    replaced += to;
    done = position + from.size();
    position = text.find(from, done);
  }
  replaced.append(text, done);
  text = std::move(replaced);
}


namespace {

// The length of the well-formed character that starts with the byte at the offset, or 0.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  return support::is_valid_utf8(text.substr(at, length)) ? length : 0;
}

// The cleaned text in one pass: the replaced characters as the replacements make them, every
// run of white space one space, none at either end. No value for a text that is not
// well-formed UTF-8 where a character that might be white space starts, which the
// replacements and the pattern clean.
std::optional<std::string> clean_in_one_pass(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool space_pending = false;
  const auto put = [&](std::string_view piece) {
    if (space_pending && !out.empty()) out += ' ';
    space_pending = false;
    out += piece;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::string_view rest = text.substr(i);
    if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
      space_pending = true;
      ++i;
    } else if (!support::may_start_unicode_space(byte)) {
      std::size_t end = i + 1;
      while (end < text.size()) {
        const auto next = static_cast<unsigned char>(text[end]);
        if (next == ' ' || (next >= '\t' && next <= '\r') || support::may_start_unicode_space(next)) break;
        ++end;
      }
      put(text.substr(i, end - i));
      i = end;
    } else if (rest.starts_with("\u00a0")) {
      space_pending = true;
      i += 2;
    } else if (rest.starts_with("\u00ad")) {
      i += 2;
    } else if (rest.starts_with("\u2212")) {
      put("-");
      i += 3;
    } else if (rest.starts_with("\u2019")) {
      put("'");
      i += 3;
    } else if (const std::size_t space = support::regex_space_length(text, i); space > 0) {
      space_pending = true;  // the no-break spaces among them
      i += space;
    } else if (const std::size_t length = character_length(text, i); length > 0) {
      put(text.substr(i, length));
      i += length;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

namespace {

bool needs_no_cleaning(std::string_view text) {
  const bool untouched = text.empty() || (text.front() != ' ' && text.back() != ' ');
  return text != "nan" && untouched && has_single_spaces_only(text);
}

// The cleaning of a text that needs some.
std::string cleaned(std::string_view value) {
  if (auto one_pass = clean_in_one_pass(value)) return std::move(*one_pass);
  std::string text(value);
  replace_every(text, "\u00a0", " ");
  replace_every(text, "\u202f", " ");
  replace_every(text, "\u00ad", "");
  replace_every(text, "\r", " ");
  replace_every(text, "\n", " ");
  replace_every(text, "\u2212", "-");
  replace_every(text, "\u2019", "'");
  return collapse_whitespace(text);
}

}  // namespace

std::string clean_text(std::optional<std::string_view> value) {
  if (!value || *value == "nan") return {};
  if (needs_no_cleaning(*value)) return std::string(*value);
  return cleaned(*value);
}

void clean_text_in_place(std::string& text) {
  if (text == "nan") {
    text.clear();
  } else if (!needs_no_cleaning(text)) {
    text = cleaned(text);
  }
}

std::string strip_accents_for_code(std::string_view text) {
  std::string folded(text);
  replace_every(folded, "Ä", "AE");
  replace_every(folded, "Ö", "OE");
  replace_every(folded, "Ü", "UE");
  replace_every(folded, "ä", "ae");
  replace_every(folded, "ö", "oe");
  replace_every(folded, "ü", "ue");
  replace_every(folded, "ß", "SS");
  return folded;
}

std::string normalize_party(std::string_view text) {
  const std::string heading = copy_suffix_pattern().replace_all(clean_text(text), "");
  if (const auto code = alias_code(heading)) return std::string(*code);

  std::string upper = collapse_whitespace(support::upper_case(strip_accents_for_code(heading)));
  replace_every(upper, "BUNDNIS 90/DIE GRUENEN", "GRUENE");
  replace_every(upper, "BUENDNIS 90/DIE GRUENEN", "GRUENE");
  replace_every(upper, "DIE LINKE.", "DIE LINKE");
  std::erase_if(upper, [](char c) { return !is_code_character(c); });
  upper = strip_chars(collapse_whitespace(upper), " .");
  upper = copy_suffix_pattern().replace_all(upper, "");

  if (upper.find("SONST") != std::string::npos) return "SONSTIGE";
  if (const auto code = alias_code(upper)) return std::string(*code);
  return upper;
}

namespace {

// The common cell "30 %" or "30,5%": ASCII digits, a comma or point with more of them, spaces
// and the sign, nothing else. The pattern's search takes such a text whole, and cleaning could
// change only its spaces, so its numbers are read without either.
std::optional<std::pair<std::string_view, std::string_view>> plain_percent(std::string_view text) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return text.substr(start, at - start);
  };
  const std::string_view whole = digits();
  if (whole.empty()) return std::nullopt;
  std::string_view fraction;
  if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
    ++at;
    fraction = digits();
    if (fraction.empty()) return std::nullopt;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  if (at + 1 != text.size() || text[at] != '%') return std::nullopt;
  return std::pair(whole, fraction);
}

}  // namespace

std::optional<double> parse_percent(std::string_view text) {
  if (const auto plain = plain_percent(text)) return decimal_value(plain->first, plain->second);
  const std::string cleaned = clean_text(text);
  const auto match = percent_pattern().search(cleaned);
  if (!match) return std::nullopt;
  const std::string_view number = *match->group("num");
  const std::size_t separator = number.find_first_of(",.");
  const auto whole = support::ascii_digits(number.substr(0, separator));
  std::optional<std::string> fraction = std::string();
  if (separator != std::string_view::npos) fraction = support::ascii_digits(number.substr(separator + 1));
  if (!whole || !fraction) return std::nullopt;
  return decimal_value(*whole, *fraction);
}

std::optional<std::string> parse_date(std::string_view text) {
  const std::string cleaned = clean_text(text);
  const auto match = date_pattern().search(cleaned);
  if (!match) return std::nullopt;
  const auto day = small_number(match->group("day"));
  const auto month = small_number(match->group("month"));
  const auto year = small_number(match->group("year"));
  if (!day || !month || !year) return std::nullopt;
  return iso_date(*year, *month, *day);
}

std::optional<int> infer_year(const std::vector<std::string_view>& texts) {
  for (const std::string_view text : texts) {
    const std::string cleaned = clean_text(text);
    if (const auto match = year_pattern().search(cleaned)) return small_number(match->text());
  }
  return std::nullopt;
}

Fieldwork parse_fieldwork(std::string_view text, std::optional<std::string_view> publication_date) {
  const std::string cleaned = clean_text(text);
  if (cleaned.empty()) return {};
  const auto year = reference_year(cleaned, publication_date);
  if (!year) return {};
  const auto match = field_period_pattern().search(cleaned);
  if (!match) return {};

  const auto first_day = small_number(match->group("d1"));
  const auto second_day = small_number(match->group("d2"));
  const auto second_month = small_number(match->group("m2"));
  if (!first_day || !second_day || !second_month) return {};
  const auto written_first_month = small_number(match->group("m1"));
  const auto written_year = small_number(match->group("y2"));
  const int first_month = written_first_month.value_or(*second_month);
  const int end_year = written_year.value_or(*year);
  // Without a written year, a first month after the second one means the period spans
  // the turn of the year.
  const int start_year = (first_month > *second_month && !written_year) ? end_year - 1 : end_year;

  auto start = iso_date(start_year, first_month, *first_day);
  auto end = iso_date(end_year, *second_month, *second_day);
  if (!start || !end) return {};
  return {std::move(start), std::move(end)};
}

SampleAndMethod parse_sample_and_method(std::string_view text) {
  static const Pattern separators(R"([.\s])");
  const std::string cleaned = clean_text(text);
  SampleAndMethod result;
  if (const auto method = method_pattern().search(cleaned)) {
    result.method = support::upper_case(*method->group(1));
  }
  if (const auto sample = sample_pattern().search(cleaned)) {
    result.sample_size = support::digits_value(separators.replace_all(*sample->group(1), ""));
  }
  return result;
}

}  // namespace stimmwaage::scrape
