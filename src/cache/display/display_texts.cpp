/*
 * Turns stored codes, numbers, dates and change entries into the German texts shown to users.
 * Small formatters for numbers, dates and names form the base; the texts for titles, details and
 * status messages are put together from them. Stored sentences are recognized by their exact
 * wording and rebuilt, and text that does not match is passed through unchanged. That makes the
 * wording used here a contract with whatever writes those sentences: if it changes on one side
 * only, the display falls back to the stored form.
 */
#include "cache/display/display_texts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/number_text.hpp"
#include "support/patterns.hpp"

namespace stimmwaage::cache::display {

namespace {

using support::Json;

constexpr std::string_view ARROW = " → ";

// Dots between groups of three digits.
std::string grouped(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in wherever the number of digits still to come is a multiple of three: "1234567"
    // gets one before the 2 and one before the 5. The input must be digits only, since a sign
    // would be counted as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

struct PartyName {
  std::string_view code;
  std::string_view name;
};

// Codes without an entry are shown as they are, so only those whose display name differs need a
// row.
constexpr std::array<PartyName, 16> PARTY_NAMES = {{
    {"GRUENE", "Grüne"},
    {"LINKE", "Linke"},
    {"SONSTIGE", "Sonstige"},
    {"OEDP", "ÖDP"},
    {"FW", "Freie Wähler"},
    {"PIRATEN", "Piraten"},
    {"TIERSCHUTZ", "Tierschutzpartei"},
    {"FAMILIE", "Familienpartei"},
    {"PARTEI", "Die PARTEI"},
    {"SCHILL", "Schill-Partei"},
    {"VOLT", "Volt"},
    {"PRO NRW", "pro NRW"},
    {"PRO", "pro"},
    {"REP", "Republikaner"},
    {"BIW", "BIW"},
    {"NICHTWAEHLER_UNENTSCHLOSSEN", "Nichtwähler/Unentschlossene"},
}};

// Familiar parties in their usual order, then the rest by code, "Sonstige" and the
// non-voters last.
constexpr std::array<std::string_view, 11> PARTY_ORDER = {"CDU/CSU", "CDU", "CSU", "SPD", "GRUENE", "FDP",
                                                          "AfD",     "LINKE", "BSW", "FW", "SSW"};

// Listed parties get their position, 0 to 10. The gaps up to 500, 1000 and 2000 keep the groups
// apart, so the list can grow without touching the other ranks.
int party_rank(std::string_view code) {
  if (code == "NICHTWAEHLER_UNENTSCHLOSSEN") return 2000;
  if (code == "SONSTIGE") return 1000;
  const auto found = std::find(PARTY_ORDER.begin(), PARTY_ORDER.end(), code);
  return found == PARTY_ORDER.end() ? 500 : static_cast<int>(found - PARTY_ORDER.begin());
}

// Equal ranks, which means two unlisted parties, are ordered by code, so the result does not
// depend on the input order.
bool party_before(const std::string& a, const std::string& b) {
  const int ra = party_rank(a), rb = party_rank(b);
  return ra != rb ? ra < rb : a < b;
}

std::optional<double> number_of(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// Returns a reference, either into the argument or to the static empty object, so the caller must
// keep the argument alive. An absent value and one that is not an object look the same from here
// on.
const Json& object_or_empty(const std::optional<Json>& values) {
  static const Json empty = Json::object();
  return values && values->is_object() ? *values : empty;
}

// The union of both objects' keys, each party once, so one that appears or disappears between two
// polls is still listed.
std::vector<std::string> ordered_parties(const Json& a, const Json& b) {
  std::vector<std::string> parties;
  for (const Json* values : {&a, &b}) {
    for (const auto& [party, value] : values->items()) {
      if (std::find(parties.begin(), parties.end(), party) == parties.end()) parties.push_back(party);
    }
  }
  std::sort(parties.begin(), parties.end(), party_before);
  return parties;
}

std::string optional_percent(const std::optional<double>& value) { return value ? percent_text(*value) : "–"; }

// A missing party and a member that is not a number both give no value, which is later shown as a
// dash.
std::optional<double> member_number(const Json& values, const std::string& party) {
  const auto found = values.find(party);
  return found == values.end() ? std::nullopt : number_of(*found);
}

// "Landtag Bayern, 20.03.2024" from the entry's scope and date.
std::string scope_and_date(const ChangeEntry& entry) {
  const ChangeEntry::Place place = entry.place.value_or(ChangeEntry::Place{});
  // Takes a pointer to member so that the three optional fields share one fallback to an empty
  // text.
  const auto place_text = [&](const std::optional<std::string> ChangeEntry::Place::*member) {
    return (place.*member).value_or("");
  };
  const std::string election_type = place_text(&ChangeEntry::Place::election_type);
  const std::string jurisdiction = place_text(&ChangeEntry::Place::jurisdiction);
  std::string text = election_type.empty() && jurisdiction.empty() ? std::string()
                                                                     : parliament_name(election_type, jurisdiction);
  const std::string date = place_text(&ChangeEntry::Place::publication_date);
  // The comma is added only when a place precedes the date; a date alone stands without it.
  if (!date.empty()) text += (text.empty() ? "" : ", ") + date_text(date);
  return text;
}

std::string value_differences(const ChangeEntry& entry) {
  const Json& before = object_or_empty(entry.old_values);
  const Json& after = object_or_empty(entry.new_values);
  std::vector<std::string> parts;
  for (const std::string& party : ordered_parties(before, after)) {
    const auto old_value = member_number(before, party);
    const auto new_value = member_number(after, party);
    // Two missing values also count as equal and are skipped. With SPD going from 15 to 16.5 and
    // FDP staying at 5, only "SPD 15 % → 16,5 %" remains; a newly added party starts with "–".
    if (old_value == new_value) continue;
    parts.push_back(fmt::format("{} {}{}{}", party_name(party), optional_percent(old_value), ARROW,
                                optional_percent(new_value)));
  }
  if (parts.empty()) return "Werte unverändert";
  return fmt::format("{}", fmt::join(parts, "; "));
}

// "46.0%/349 Sitze -> 44.5%/312 Sitze" -> "46 % / 349 Sitze → 44,5 % / 312 Sitze".
std::string majority_details(const std::string& stored) {
  static const support::Pattern sums(R"((?P<p1>[0-9.]+)%/(?P<s1>[0-9]+) Sitze -> (?P<p2>[0-9.]+)%/(?P<s2>[0-9]+) Sitze)");
  const auto match = sums.full_match(stored);
  // The whole text must match; any other form is shown as stored.
  if (!match) return stored;
  const auto share = [&](const char* group) {
    const std::string_view digits = match->group(group).value_or("");
    const auto value = support::parse_real(digits);
    // The pattern also accepts digits and dots that form no number; if parsing gives nothing, the
    // matched characters are shown unchanged.
    return value ? percent_text(*value) : std::string(digits);
  };
  const auto seats = [&](const char* group) {
    const std::string_view digits = match->group(group).value_or("");
    const auto value = support::parse_integer(digits);
    return value ? counted(*value, "Sitz", "Sitze") : std::string(digits);
  };
  return fmt::format("{} / {}{}{} / {}", share("p1"), seats("s1"), ARROW, share("p2"), seats("s2"));
}

// A stored text that starts with a count: the count rewritten with the words that follow it.
std::optional<std::string> recount(std::string_view stored, std::string_view stored_words, std::string_view singular,
                                   std::string_view plural) {
  const auto blank = stored.find(' ');
  // The words after the first blank must match exactly. "1 Datenseiten im Manifest" passes and
  // becomes "1 Datenseite im Manifest", which corrects the stored plural.
  if (blank == std::string_view::npos || stored.substr(blank + 1) != stored_words) return std::nullopt;
  const auto count = support::parse_integer(stored.substr(0, blank));
  if (!count) return std::nullopt;
  return counted(*count, singular, plural);
}

}  // namespace

std::string integer_text(std::int64_t value) {
  const bool negative = value < 0;
  // Negated as an unsigned number, because the smallest 64-bit value has no positive signed
  // counterpart and negating it directly would overflow.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return (negative ? "-" : "") + grouped(std::to_string(magnitude));
}

std::string decimal_text(double value, int digits) {
  if (!std::isfinite(value)) return "–";
  std::string text = fmt::format("{:.{}f}", std::abs(value), std::max(0, digits));
  const auto point = text.find('.');
  std::string whole = point == std::string::npos ? text : text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // Tested on the rounded text, not on the value: -0.004 with two digits rounds to "0.00" and is
  // shown as "0,00" without a minus.
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  std::string result = (value < 0 && !zero ? "-" : "") + grouped(whole);
  if (!fraction.empty()) result += "," + fraction;
  return result;
}

// At most two decimals, with trailing zeros removed: 44.5 goes from "44,50" to "44,5", and 46 from
// "46,00" to "46". The comma stops the trimming, so 100 keeps its own zeros.
std::string percent_text(double value) {
  std::string text = decimal_text(value, 2);
  const auto comma = text.find(',');
  if (comma != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == ',') text.pop_back();
  }
  return text + " %";
}

// Only exactly 1 takes the singular; 0 and negative counts take the plural.
std::string counted(std::int64_t count, std::string_view singular, std::string_view plural) {
  return fmt::format("{} {}", integer_text(count), count == 1 ? singular : plural);
}

std::string date_text(std::string_view iso_date) {
  // Checks the shape, not the calendar. Text of any other shape is returned unchanged, so partial
  // dates stay readable.
  const bool iso = iso_date.size() == 10 && iso_date[4] == '-' && iso_date[7] == '-' &&
                   std::all_of(iso_date.begin(), iso_date.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
  if (!iso) return std::string(iso_date);
  return fmt::format("{}.{}.{}", iso_date.substr(8, 2), iso_date.substr(5, 2), iso_date.substr(0, 4));
}

std::string local_time_text(std::string_view utc_stamp) {
  std::tm utc{};
  char zone = 0;
  const std::string text(utc_stamp);
  // Only the 20-character form such as "2024-03-20T12:00:00Z" is converted, and the Z is required
  // because the fields are read as UTC. Everything else is returned as it came.
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
      zone != 'Z') {
    return text;
  }
  // The C calendar structure counts years from 1900 and months from 0.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
#ifdef _WIN32
  const std::time_t seconds = _mkgmtime(&utc);
  std::tm local{};
  localtime_s(&local, &seconds);
#else
  // Reads the fields as UTC; mktime would take them as local time and shift the result. The next
  // step converts to the machine's zone, so 12:00 UTC is shown as 13:00 where the clock is one
  // hour ahead.
  const std::time_t seconds = timegm(&utc);
  std::tm local{};
  localtime_r(&seconds, &local);
#endif
  char out[64];
  const auto length = std::strftime(out, sizeof out, "%d.%m.%Y, %H:%M Uhr", &local);
  return std::string(out, length);
}

std::string party_name(std::string_view code) {
  for (const auto& [known, name] : PARTY_NAMES) {
    if (known == code) return std::string(name);
  }
  return std::string(code);
}

// Two kinds of name come in. With a plus sign it is a list of codes, and "CDU+GRUENE" becomes "CDU
// + Grüne". Without one it is a written name in which only the spelling is corrected, as in
// "Schwarz-Gruen" to "Schwarz-Grün".
std::string coalition_name(std::string_view name) {
  if (name.find('+') != std::string_view::npos) {
    std::vector<std::string> members;
    std::size_t start = 0;
    while (start <= name.size()) {
      const auto plus = name.find('+', start);
      const auto part = name.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
      // Empty parts from doubled or outer plus signs are dropped.
      if (!part.empty()) members.push_back(party_name(part));
      if (plus == std::string_view::npos) break;
      start = plus + 1;
    }
    return fmt::format("{}", fmt::join(members, " + "));
  }
  std::string text(name);
  for (std::size_t at = text.find("Gruen"); at != std::string::npos; at = text.find("Gruen", at + 1)) {
    text.replace(at, 5, "Grün");
  }
  return text;
}

// Only these three spellings are changed. Callers that compare names must use the stored form, as
// the parliament name does.
std::string jurisdiction_name(std::string_view jurisdiction) {
  if (jurisdiction == "Baden-Wuerttemberg") return "Baden-Württemberg";
  if (jurisdiction == "Thueringen") return "Thüringen";
  if (jurisdiction == "Bundeslaender") return "Bundesländer";
  return std::string(jurisdiction);
}

std::string parliament_name(std::string_view election_type, std::string_view jurisdiction) {
  const std::string place = jurisdiction_name(jurisdiction);
  if (election_type == "bundestag") {
    return jurisdiction == "Deutschland" ? "Bundestag" : "Bundestag – Umfragen in " + place;
  }
  if (election_type == "europawahl") return "Europäisches Parlament";
  if (election_type == "landtag") {
    if (jurisdiction == "Berlin") return "Abgeordnetenhaus Berlin";
    if (jurisdiction == "Bremen" || jurisdiction == "Hamburg") return "Bürgerschaft " + place;
    return "Landtag " + place;
  }
  // An unknown election type is shown with its place; if either is empty, the other stands alone
  // without a stray blank.
  if (election_type.empty() || place.empty()) return election_type.empty() ? place : std::string(election_type);
  return fmt::format("{} {}", election_type, place);
}

std::string values_text(const Json& values) {
  if (!values.is_object()) return {};
  std::vector<std::string> parts;
  for (const std::string& party : ordered_parties(values, Json::object())) {
    // A member that is not a number keeps its party in the list, with a dash as its value.
    parts.push_back(fmt::format("{} {}", party_name(party), optional_percent(member_number(values, party))));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::string change_title(const ChangeEntry& entry) {
  const std::string& type = entry.type;
  const std::string& stored = entry.title;
  // Adds the place and date after a colon, or returns the bare heading when the entry has neither.
  const auto with_scope = [&](std::string_view head) {
    const std::string scope = scope_and_date(entry);
    return scope.empty() ? std::string(head) : fmt::format("{}: {}", head, scope);
  };
  if (type == "new_observation") return with_scope("Neue Beobachtung");
  if (type == "poll_value_changed") return with_scope("Werte geändert");
  if (type == "coalition_majority_flip") {
    constexpr std::string_view head = "Mehrheit gekippt: ";
    // The stored title may already begin with this heading; it is cut off so that it does not
    // appear twice and only the coalition's name is translated.
    const std::string name = stored.starts_with(head) ? stored.substr(head.size()) : stored;
    const std::string scope = scope_and_date(entry);
    return fmt::format("{}{}{}", head, coalition_name(name), scope.empty() ? "" : " (" + scope + ")");
  }
  return stored;
}

std::string change_details(const ChangeEntry& entry) {
  const std::string& type = entry.type;
  const std::string& stored = entry.details;
  // Entries without stored values fall through to the stored details instead of showing an empty
  // list.
  const bool has_values = entry.new_values || entry.old_values;
  if (type == "new_observation" && has_values) return values_text(object_or_empty(entry.new_values));
  if (type == "poll_value_changed" && has_values) return value_differences(entry);
  if (type == "coalition_majority_flip") return majority_details(stored);
  if (type == "data_change_summary") {
    constexpr std::string_view tail = " einzelne Datenveränderungen; Anzeige wurde zusammengefasst.";
    const auto blank = stored.find(' ');
    const auto count = blank == std::string::npos ? std::nullopt : support::parse_integer(stored.substr(0, blank));
    // The count is tested first because without a blank there is none, and taking the substring at
    // that position would throw. The compared tail begins with the blank itself, so the cut is not
    // moved one further.
    if (count && stored.substr(blank) == tail) {
      return counted(*count, "einzelne Datenänderung", "einzelne Datenänderungen") + "; hier zusammengefasst.";
    }
  }
  if (type == "baseline") {
    if (auto text = recount(stored, "Datenseiten im Manifest", "Datenseite im Manifest", "Datenseiten im Manifest")) {
      return *text;
    }
  }
  return stored;
}

std::string status_message(std::string_view stored_message) {
  // Each stored wording is paired with its singular and plural: "3 HTML-Änderungen ohne
  // Daten-Diff" becomes "3 geänderte Seiten ohne Datenänderung".
  constexpr std::pair<std::string_view, std::pair<std::string_view, std::string_view>> FORMS[] = {
      {"relevante Datenänderungen gefunden", {"relevante Datenänderung gefunden", "relevante Datenänderungen gefunden"}},
      {"HTML-Änderungen ohne Daten-Diff",
       {"geänderte Seite ohne Datenänderung", "geänderte Seiten ohne Datenänderung"}},
  };
  for (const auto& [stored_words, forms] : FORMS) {
    if (auto text = recount(stored_message, stored_words, forms.first, forms.second)) return *text;
  }
  return std::string(stored_message);
}

}  // namespace stimmwaage::cache::display
