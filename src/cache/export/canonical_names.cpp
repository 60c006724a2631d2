/*
 * Brings the many spellings of institutes and clients to one name each and sorts clients into
 * kinds. Both name functions collapse white space and cut trailing notes first. The rest is then
 * looked up: an institute by the first rule that matches its lower-case name, a client by an exact
 * alias. A name that nothing matches comes back cleaned but otherwise as written. client_category
 * expects the canonical client name, and normalize_observation_rows applies both name functions to
 * JSON records in place.
 */
#include "cache/export/canonical_names.hpp"

#include <algorithm>
#include <vector>

#include "scrape/text_parsing.hpp"
#include "support/patterns.hpp"
#include "support/unicode_case.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::cache {

using support::Pattern;

// Compared with upper and lower case as they stand, after the clean-up in canonical_client_name,
// so a key must be written as the clean-up leaves it: "n-tv, Abend- zeitung" arrives here as
// "n-tv, Abend-zeitung". The first hit is final; its result is not looked up again.
const std::array<std::pair<std::string_view, std::string_view>, 18> CLIENT_ALIASES = {{
    {"bamS", "Bild am Sonntag"},
    {"BamS", "Bild am Sonntag"},
    {"Bild", "BILD"},
    {"BR", "Bayerischer Rundfunk"},
    {"DER SPIEGEL", "Der Spiegel"},
    {"SPIEGEL", "Der Spiegel"},
    {"DIE WELT", "Die Welt"},
    {"WELT", "Die Welt"},
    {"FOCUS", "Focus"},
    {"FOCUS Online", "Focus"},
    {"FOCUS Quelle", "Focus"},
    {"Quelle: FOCUS", "Focus"},
    {"Stern", "stern"},
    {"stern.de", "stern"},
    {"n-tv, Abend-zeitung", "n-tv, Abendzeitung"},
    {"RTL, n-tv", "RTL/n-tv"},
    {"RTL, ntv", "RTL/n-tv"},
    {"Sat.1 Nord-deutschland", "Sat.1 Norddeutschland"},
}};

namespace {

// A day-first date at the very end of an institute name (a poll's date written into its cell).
const Pattern& trailing_date_pattern() {
  // The blanks before the date go with it: "INSA 12.03.2021" leaves "INSA". A date followed by
  // anything else stays.
  static const Pattern pattern(R"(\s*\d{1,2}\.\d{1,2}\.\d{2,4}$)");
  return pattern;
}

const Pattern& trailing_asterisks_pattern() {
  // Takes a whole run of asterisks and the blanks before it: "GMS **" leaves "GMS". An asterisk
  // inside the name stays.
  static const Pattern pattern(R"(\s*\*+$)");
  return pattern;
}

const Pattern& trailing_source_note_pattern() {
  // "FOCUS (Quelle)" leaves "FOCUS", which the alias table then turns into "Focus".
  static const Pattern pattern(R"(\s*\(Quelle\)\s*$)");
  return pattern;
}

std::string without(const Pattern& pattern, std::string_view text) {
  return std::string(support::trim_unicode_space(pattern.replace_all(text, "")));
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The lambdas capture nothing, so they convert to plain function pointers. They look for
// lower-case parts and must be given a lower-case name.
struct InstituteRule {
  bool (*matches)(std::string_view lower);
  std::string_view canonical;
};

// The first rule that matches the lower-case name decides.
const std::array<InstituteRule, 14> INSTITUTE_RULES = {{
    {[](std::string_view n) { return contains(n, "aproxima"); }, "aproxima"},
    {[](std::string_view n) { return contains(n, "forschungsgruppe") || n.starts_with("fgw") || contains(n, "forsch'gr"); },
     "Forschungsgruppe Wahlen"},
    {[](std::string_view n) { return contains(n, "infratest") || n == "dimap" || contains(n, "ard-deutschlandtrend"); },
     "Infratest dimap"},
    {[](std::string_view n) { return contains(n, "insa"); }, "INSA"},
    {[](std::string_view n) { return contains(n, "forsa"); }, "Forsa"},
    {[](std::string_view n) { return contains(n, "yougov"); }, "YouGov"},
    {[](std::string_view n) { return contains(n, "emnid") || contains(n, "verian") || contains(n, "kantar"); }, "Verian"},
    {[](std::string_view n) { return contains(n, "allensbach"); }, "Allensbach"},
    {[](std::string_view n) { return contains(n, "gms"); }, "GMS"},
    {[](std::string_view n) { return contains(n, "ipsos") || n == "ipos"; }, "Ipsos"},
    {[](std::string_view n) { return contains(n, "pollytix"); }, "Pollytix"},
    {[](std::string_view n) { return n == "info gmbh"; }, "INFO GmbH"},
    {[](std::string_view n) { return n.starts_with("gess"); }, "GESS"},
    {[](std::string_view n) { return n.starts_with("trend research"); }, "Trend Research"},
}};

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return contains(text, part); });
}

// Party names as whole words; "ü" and the other letters count as word characters.
const Pattern& party_word_pattern() {
  // The word boundaries keep "linke" from matching inside "linken". The words are lower case, so
  // the name must be too.
  static const Pattern pattern(
      R"(\b(?:cdu|csu|spd|fdp|grüne|gruene|linke|afd|biw|bayernpartei|reneweu)\b)");
  return pattern;
}

bool is_text(const support::Json& value) { return value.is_string(); }

}  // namespace

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t space = support::unicode_space_length(text.substr(i));
    if (space > 0) {
      in_space = true;
      i += space;
      continue;
    }
    // The blank is written only once a further character follows and something stands before it,
    // so blanks at either end vanish without a separate trim.
    if (in_space && !out.empty()) out += ' ';
    in_space = false;
    out += text[i++];
  }
  return out;
}

std::string canonical_institute_name(std::optional<std::string_view> name) {
  std::string text = collapse_white_space(name.value_or(""));
  // The date goes before the asterisks, because each pattern matches only at the end: "Forsa*
  // 12.03.2021" becomes "Forsa*" and then "Forsa".
  text = without(trailing_date_pattern(), text);
  text = without(trailing_asterisks_pattern(), text);
  if (text.empty()) return text;
  const std::string lower = support::lower_case(text);
  for (const InstituteRule& rule : INSTITUTE_RULES) {
    if (rule.matches(lower)) return std::string(rule.canonical);
  }
  // The lower-case copy serves only the comparison; an institute without a rule keeps its own
  // capitals.
  return text;
}

std::string canonical_client_name(std::optional<std::string_view> name) {
  std::string text = collapse_white_space(name.value_or(""));
  // Words broken at a hyphen across lines come back joined.
  scrape::replace_every(text, "- ", "-");
  // Together with the step before, this also closes up a dash with blanks on both sides: "A - B"
  // becomes "A -B" and then "A-B".
  scrape::replace_every(text, " -", "-");
  text = std::string(support::trim_unicode_space(text));
  text = without(trailing_source_note_pattern(), text);
  text = without(trailing_asterisks_pattern(), text);
  // Covers a missing client, one made only of blanks or asterisks, and any text that begins with
  // "?", whatever follows it.
  if (text.empty() || text.starts_with('?')) return std::string(NO_CLIENT);
  for (const auto& [alias, canonical] : CLIENT_ALIASES) {
    if (text == alias) return std::string(canonical);
  }
  return text;
}

// The first test that matches decides, so the order of the tests is part of the result. Moving one
// can change the kind of clients that match several.
std::string client_category(std::string_view canonical_client) {
  const std::string name = support::lower_case(canonical_client);
  if (name.empty() || name == "ohne auftraggeber" || name.starts_with("quelle:") || name.starts_with('?')) {
    return "unklar";
  }
  if (contains_any(name, {"bundestagswahl", "landtagswahl", "europawahl", "bürgerschaftswahl",
                          "abgeordnetenhauswahl", "wahlergebnis"})) {
    return "Wahlereignis";
  }
  // Must come before the test for "verband", which "landesverband" contains; otherwise a party's
  // regional branch would count as "Stiftung/Verband".
  if (party_word_pattern().contains(name) || contains_any(name, {"landesverband", "lt-fraktion", "-lv"})) return "Partei";
  if (contains_any(name, {"staatskanzlei", "staatsregierung", "ministerium", "lreg", "landeszentrale"})) {
    return "Regierung/Behörde";
  }
  if (contains_any(name, {"stiftung", "verband", "vbw", "campact", "kammer", "centrum"})) return "Stiftung/Verband";
  // The blank after "uni" keeps words such as "union" from matching.
  if (contains_any(name, {"uni ", "universität", "tu ", "hochschule"})) return "Wissenschaft";
  // The fallback for every name that no test above recognises.
  return "Medien";
}

support::Json& normalize_observation_rows(support::Json& records) {
  for (support::Json& record : records) {
    if (!record.is_object()) continue;
    const auto institute = record.find("institute");
    if (institute != record.end() && is_text(*institute) && !institute->get_ref<const std::string&>().empty()) {
      *institute = canonical_institute_name(institute->get_ref<const std::string&>());
    }
    const auto client = record.find("client");
    // A null client stays null, but one of another type, such as a number, is treated as missing
    // and becomes "ohne Auftraggeber".
    if (client != record.end() && !client->is_null()) {
      *client = canonical_client_name(is_text(*client) ? std::optional<std::string_view>(client->get_ref<const std::string&>())
                                                       : std::nullopt);
    }
  }
  return records;
}

}  // namespace stimmwaage::cache
