/*
 * Turns poll table headings and cells into party codes and percentages. Headings are split into
 * metadata and party columns at the first one whose normalized code is in PARTY_HEADERS. A cell
 * under a named party gives at most one reading, while a SONSTIGE cell is tried as a lone
 * percentage, then as labelled figures, then as percentages labelled by the text between them. A
 * figure that can't be read is dropped, not recorded as zero.
 */
#include "scrape/party_cells.hpp"

#include <algorithm>
#include <optional>

#include "scrape/text_parsing.hpp"
#include "support/number_text.hpp"

namespace stimmwaage::scrape {

using support::Match;
using support::Pattern;

namespace {

constexpr std::string_view LABEL_EDGE_CHARS = " ,;/";

// The word boundaries leave names that merely contain the letters, such as "Bund", intact.
const Pattern& und_word_pattern() {
  static const Pattern pattern(R"(\bund\b)", support::PATTERN_CASELESS);
  return pattern;
}

// The figure of a "num" group; its digits may be any script's, its separator comma or point.
std::optional<double> figure(std::string_view number) {
  // Without a separator this is npos and the substring below is the whole number; "12,5" is
  // rebuilt as "12.5" for parsing.
  const std::size_t separator = number.find_first_of(",.");
  const auto whole = support::ascii_digits(number.substr(0, separator));
  if (!whole) return std::nullopt;
  std::string text = *whole;
  if (separator != std::string_view::npos) {
    const auto fraction = support::ascii_digits(number.substr(separator + 1));
    if (!fraction) return std::nullopt;
    text += '.';
    text += *fraction;
  }
  return support::parse_real(text);
}

std::string party_of_label(std::string label) {
  if (label.empty()) return "SONSTIGE";
  return normalize_party(label);
}

// Several labelled figures: each match is one party, the "und" between them dropped.
std::vector<ValueReading> labelled_readings(const std::vector<Match>& matches) {
  std::vector<ValueReading> readings;
  for (const Match& match : matches) {
    const auto value = figure(*match.group("num"));
    if (!value) continue;
    const std::string label = strip_chars(und_word_pattern().replace_all(*match.group("label"), ""),
                                          LABEL_EDGE_CHARS);
    readings.push_back({party_of_label(label), *value, strip_chars(match.text())});
  }
  return readings;
}

// Percentages in a row: each one's label is the text since the previous percentage.
std::vector<ValueReading> percent_readings(std::string_view text,
                                           const std::vector<Match>& percents) {
  std::vector<ValueReading> readings;
  std::size_t previous_end = 0;
  for (const Match& match : percents) {
    const std::string_view before = text.substr(previous_end, match.begin() - previous_end);
    const std::string_view piece = text.substr(previous_end, match.end() - previous_end);
    // Moved on before the figure is checked, so the text of a skipped percentage doesn't slip into
    // the next one's label.
    previous_end = match.end();
    const auto value = figure(*match.group("num"));
    if (!value) continue;
    std::string label = strip_chars(before, LABEL_EDGE_CHARS);
    // Dropping the "und" can leave a blank at the edge, hence another trim: "und Volt" becomes "
    // Volt", then "Volt".
    label = strip_chars(und_word_pattern().replace_all(label, ""), LABEL_EDGE_CHARS);
    readings.push_back({party_of_label(label), *value, strip_chars(piece)});
  }
  return readings;
}

std::vector<ValueReading> other_parties_readings(const std::string& text) {
  const std::vector<Match> percents = percent_pattern().find_all(text);
  if (percents.empty()) return {};
  if (percents.size() == 1 && strip_chars(text.substr(0, percents.front().begin())).empty()) {
    const auto value = figure(*percents.front().group("num"));
    if (!value) return {};
    return {{"SONSTIGE", *value, text}};
  }
  // The "%" is optional in this pattern, so "Volt 2, Tierschutz 1 %" gives two matches. "Volt 2 %
  // 3 %" gives only one and is read by percent_readings instead, where the 3 has no label and
  // counts as SONSTIGE.
  const std::vector<Match> labelled = labelled_party_value_pattern().find_all(text);
  if (labelled.size() >= 2) return labelled_readings(labelled);
  return percent_readings(text, percents);
}

}  // namespace

const Pattern& labelled_party_value_pattern() {
  // The label class has no digits or comma, so a label can't reach back over the previous figure.
  static const Pattern pattern(
      R"((?P<label>[A-Za-zÄÖÜäöüß./ -]{2,}?)\s+(?P<num>\d+(?:[,.]\d+)?)\s*%?)");
  return pattern;
}

bool is_party_header(std::string_view heading) {
  const std::string code = normalize_party(heading);
  return std::find(PARTY_HEADERS.begin(), PARTY_HEADERS.end(), code) != PARTY_HEADERS.end();
}

ColumnSplit split_meta_and_party_columns(const std::vector<std::string>& names) {
  const auto first_party = std::find_if(names.begin(), names.end(),
                                        [](const std::string& name) { return is_party_header(name); });
  if (first_party == names.end()) return {names, {}};
  const auto kept = [](const std::string& name) {
    return !name.empty() && !name.starts_with("Unnamed");
  };
  ColumnSplit split;
  std::copy_if(names.begin(), first_party, std::back_inserter(split.meta_columns), kept);
  // Position decides here, not the name: a heading after the first party stays in this list even
  // if is_party_header rejects it.
  std::copy_if(first_party, names.end(), std::back_inserter(split.party_columns), kept);
  return split;
}

std::vector<ValueReading> parse_labelled_party_values(std::string_view cell,
                                                      std::string_view fallback_party) {
  const std::string text = clean_text(cell);
  if (text.empty() || text == "—" || text == "–" || text == "-") return {};
  // Only the exact code "SONSTIGE" opens the cell to several parties.
  if (fallback_party != "SONSTIGE") {
    const auto value = parse_percent(text);
    if (!value) return {};
    return {{std::string(fallback_party), *value, text}};
  }
  return other_parties_readings(text);
}

}  // namespace stimmwaage::scrape
