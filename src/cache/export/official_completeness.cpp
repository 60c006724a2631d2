/*
 * Measures official result rows against two expectations: the areas come from the page catalogue,
 * while years and parties come from the rows themselves. RowIndexes is built once from the rows,
 * and each report row is then a set difference between what the indexes lead one to expect and
 * what was found. A party or year that occurs in no row is therefore never reported missing. Area
 * rows come first, then overview pages, then detail pages. The indexes point into the caller's
 * rows, which must stay in place until the report is done.
 */
#include "cache/export/official_completeness.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cache/monitor/catalogue.hpp"
#include "cache/official/official_result_row.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;

constexpr std::size_t LIST_LIMIT = 28;

constexpr std::string_view AREA_NOTE = "Prueft, ob zu jedem erwarteten Wahlgebiet mindestens Ergebniswerte vorhanden sind.";
constexpr std::string_view OVERVIEW_NOTE =
    "Uebersichtsseiten koennen kleine Parteien in Detailseiten auslagern; fehlende Parteien sind deshalb ein "
    "Hinweis, keine automatische Falschmeldung.";
// The {} takes the site's domain in detail_row, so any other brace in this text would be read as
// part of the format.
constexpr std::string_view DETAIL_NOTE =
    "Detailseite wird aus Jahr und Wahlgebiet erwartet. Nicht jede erwartete URL muss auf {} tatsaechlich "
    "existieren.";

using Identity = std::tuple<std::string, std::string, int>;
using Scope = std::pair<std::string, std::string>;
using Texts = std::set<std::string>;  // std::less on UTF-8 bytes is code-point order
using Years = std::set<int>;

// The values sorted, empty ones left out; beyond the limit cut with the number left out.
std::string limited_join(const Texts& values, std::size_t limit = LIST_LIMIT) {
  std::vector<std::string_view> shown;
  std::size_t total = 0;
  for (const std::string& value : values) {
    // Skipped before counting, so the number left out covers real names only.
    if (value.empty()) continue;
    // The views point into the set, which outlives the join below.
    if (shown.size() < limit) shown.push_back(value);
    ++total;
  }
  std::string joined = fmt::format("{}", fmt::join(shown, ", "));
  // With 30 names and a limit of 28, the first 28 are followed by " ... (+2)"; with exactly 28
  // nothing is added.
  if (total > limit) joined += fmt::format(" ... (+{})", total - limit);
  return joined;
}

// The years ascending, without the 0 that marks a row without a year; no years give an empty text.
std::string year_join(const Years& years) {
  std::vector<int> shown;
  for (int year : years) {
    if (year != 0) shown.push_back(year);
  }
  return fmt::format("{}", fmt::join(shown, ", "));
}

// What is expected but not found; extra found values are ignored. {2017, 2021} against {2021,
// 2025} gives {2017}. Both sets must be sorted by the same order, which the shared type ensures.
template <typename Set>
Set difference(const Set& expected, const Set& found) {
  Set missing;
  // The results come out ascending, so the end is the right insertion hint for each of them.
  std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                      std::inserter(missing, missing.end()));
  return missing;
}

// Lookups over the result rows. by_url holds pointers, so the rows passed in must neither move nor
// be destroyed while the indexes are used.
struct RowIndexes {
  std::map<std::string, std::vector<const OfficialResultRow*>> by_url;
  std::map<Identity, Texts> parties;
  std::map<Scope, Years> years;
  std::map<std::string, Texts> jurisdictions;

  explicit RowIndexes(const OfficialResultRows& rows) {
    for (const OfficialResultRow& row : rows) {
      by_url[row.url].push_back(&row);
      // A row without a year is still found through its address, but it raises no expectation of a
      // party, year or jurisdiction.
      if (row.year == 0) continue;
      parties[Identity{row.election_type, row.jurisdiction, row.year}].insert(row.party);
      years[{row.election_type, row.jurisdiction}].insert(row.year);
      jurisdictions[row.election_type].insert(row.jurisdiction);
    }
  }

  const std::vector<const OfficialResultRow*>& rows_of(const std::string& url) const {
    // Shared by all unknown addresses, so that a reference can be returned without adding a key to
    // the map.
    static const std::vector<const OfficialResultRow*> none;
    const auto found = by_url.find(url);
    return found == by_url.end() ? none : found->second;
  }
};

// Returns a copy, and an empty set for an unknown key; operator[] would not work on the const
// indexes.
template <typename Map>
typename Map::mapped_type found_or_empty(const Map& map, const typename Map::key_type& key) {
  const auto found = map.find(key);
  return found == map.end() ? typename Map::mapped_type{} : found->second;
}

// A member that holds a number on some rows and a text (empty where nothing applies) on others.
using Cell = std::variant<std::string, std::int64_t>;

// One row of the report; the JSON form has the members in this order.
struct CompletenessRow {
  std::string check_type;
  std::string page_type;
  std::string status;
  std::string election_type;
  std::string jurisdiction;
  // Left as an empty text on area and overview rows, since the first alternative of Cell is the
  // text; detail rows set a number.
  Cell year;
  Cell expected_parties;
  Cell found_parties;
  std::string missing_parties;
  // A joined list of years on overview rows, a single number on detail rows.
  Cell expected_years;
  std::string found_years;
  std::string missing_years;
  std::string expected_jurisdictions;
  std::string found_jurisdictions;
  std::string missing_jurisdictions;
  std::string url;
  std::string note;
};

// Keeps the kind of the value: a number becomes a JSON number, a text a JSON string, and an unset
// cell "" rather than null.
Json cell_json(const Cell& cell) {
  return std::visit([](const auto& value) { return Json(value); }, cell);
}

// Members that do not apply are written as well, so each record has the same keys.
Json to_json(const CompletenessRow& row) {
  Json json = Json::object();
  json["check_type"] = row.check_type;
  json["page_type"] = row.page_type;
  json["status"] = row.status;
  json["election_type"] = row.election_type;
  json["jurisdiction"] = row.jurisdiction;
  json["year"] = cell_json(row.year);
  json["expected_parties"] = cell_json(row.expected_parties);
  json["found_parties"] = cell_json(row.found_parties);
  json["missing_parties"] = row.missing_parties;
  json["expected_years"] = cell_json(row.expected_years);
  json["found_years"] = row.found_years;
  json["missing_years"] = row.missing_years;
  json["expected_jurisdictions"] = row.expected_jurisdictions;
  json["found_jurisdictions"] = row.found_jurisdictions;
  json["missing_jurisdictions"] = row.missing_jurisdictions;
  json["url"] = row.url;
  json["note"] = row.note;
  return json;
}

// Fills in what all kinds of rows share; the remaining members stay empty texts until the caller
// sets them.
CompletenessRow completeness_row(std::string_view check_type, std::string_view page_type, std::string_view status,
                                 const std::string& election_type, const std::string& jurisdiction) {
  CompletenessRow row;
  row.check_type = check_type;
  row.page_type = page_type;
  row.status = status;
  row.election_type = election_type;
  row.jurisdiction = jurisdiction;
  return row;
}

// One row per election type of the catalogue. A type that occurs only in the result rows gets
// none.
std::vector<CompletenessRow> area_rows(const RowIndexes& index) {
  std::map<std::string, Texts> expected;
  for (const OfficialResultPage& page : OFFICIAL_RESULT_PAGES) {
    // Several pages for the same election type and area collapse into one expected area.
    expected[std::string(page.election_type)].insert(std::string(page.jurisdiction));
  }
  std::vector<CompletenessRow> rows;
  for (const auto& [election_type, jurisdictions] : expected) {
    // May hold areas the catalogue lacks; they are listed as found but do not change the status.
    const Texts found = found_or_empty(index.jurisdictions, election_type);
    const Texts missing = difference(jurisdictions, found);
    CompletenessRow row = completeness_row("Gebiete", "Uebersicht", missing.empty() ? "vollstaendig" : "Gebiet fehlt",
                                           election_type, "Alle");
    row.expected_jurisdictions = limited_join(jurisdictions);
    row.found_jurisdictions = limited_join(found);
    row.missing_jurisdictions = limited_join(missing);
    row.note = AREA_NOTE;
    rows.push_back(std::move(row));
  }
  return rows;
}

Texts parties_of(const std::vector<const OfficialResultRow*>& rows) {
  Texts parties;
  for (const OfficialResultRow* row : rows) parties.insert(row->party);
  return parties;
}

bool cache_file_exists(const RuntimePaths& paths, const support::SiteAddress& site, const std::string& url) {
  std::error_code ignored;
  // The error code overload reports a failed lookup as false instead of throwing, so an unreadable
  // path counts as a missing file.
  return std::filesystem::exists(official_cache_path(paths, site, url), ignored);
}

CompletenessRow overview_row(const RuntimePaths& paths, const support::SiteAddress& site, const RowIndexes& index,
                             const OfficialPageRow& page) {
  const std::string& url = page.url;
  const std::string& election_type = page.election_type;
  const std::string& jurisdiction = page.jurisdiction;
  // Taken from the rows of all addresses for this election type and area, so a year known only
  // from another page counts as missing here.
  const Years expected_years = found_or_empty(index.years, Scope{election_type, jurisdiction});
  const auto& found_rows = index.rows_of(url);
  Years found_years;
  for (const OfficialResultRow* row : found_rows) {
    if (row->year != 0) found_years.insert(row->year);
  }
  Texts expected_parties;
  // The union over the years: {A, B} in 2017 and {A, C} in 2021 give {A, B, C}. A party is then
  // missing only if the page names it in no row at all, whatever the year.
  for (int year : expected_years) {
    const Texts parties = found_or_empty(index.parties, Identity{election_type, jurisdiction, year});
    expected_parties.insert(parties.begin(), parties.end());
  }
  const Texts found_parties = parties_of(found_rows);
  const Years missing_years = difference(expected_years, found_years);
  const Texts missing_parties = difference(expected_parties, found_parties);
  std::string_view status = "vollstaendig";
  // The first match wins: a page without its cache file is reported as such even if the index
  // holds rows for it.
  if (!cache_file_exists(paths, site, url)) {
    status = "Datei fehlt";
  } else if (found_rows.empty()) {
    status = "keine Werte";
  } else if (!missing_years.empty() || !missing_parties.empty()) {
    status = "teilweise";
  }
  CompletenessRow row = completeness_row("Wahlseite", "Uebersicht", status, election_type, jurisdiction);
  // The full count, also where the list of names is cut. The cast is needed because Cell accepts
  // no unsigned size without narrowing.
  row.expected_parties = static_cast<std::int64_t>(expected_parties.size());
  row.found_parties = static_cast<std::int64_t>(found_parties.size());
  row.missing_parties = limited_join(missing_parties);
  row.expected_years = year_join(expected_years);
  row.found_years = year_join(found_years);
  row.missing_years = year_join(missing_years);
  row.url = url;
  row.note = OVERVIEW_NOTE;
  return row;
}

CompletenessRow detail_row(const RuntimePaths& paths, const support::SiteAddress& site, const RowIndexes& index,
                           const OfficialPageRow& page) {
  const std::string& url = page.url;
  const std::string& election_type = page.election_type;
  const std::string& jurisdiction = page.jurisdiction;
  const int year = page.year;
  // Only the parties of exactly this year, unlike the union on an overview page.
  const Texts expected_parties = found_or_empty(index.parties, Identity{election_type, jurisdiction, year});
  const auto& found_rows = index.rows_of(url);
  const Texts found_parties = parties_of(found_rows);
  const Texts missing_parties = difference(expected_parties, found_parties);
  Years found_years;
  // A year of 0 may get in here; year_join drops it again.
  for (const OfficialResultRow* row : found_rows) found_years.insert(row->year);
  std::string_view status = "vollstaendig";
  if (!cache_file_exists(paths, site, url)) {
    status = "nicht im Cache";
  } else if (found_rows.empty()) {
    status = "keine Werte";
  } else if (!missing_parties.empty()) {
    status = "teilweise";
  }
  // Any row at all makes the page's year and area count as found, so missing_years and
  // missing_jurisdictions are filled only for a page without rows.
  const bool has_rows = !found_rows.empty();
  CompletenessRow row = completeness_row("Wahlseite", "Detail", status, election_type, jurisdiction);
  row.year = std::int64_t{year};
  row.expected_parties = static_cast<std::int64_t>(expected_parties.size());
  row.found_parties = static_cast<std::int64_t>(found_parties.size());
  row.missing_parties = limited_join(missing_parties);
  row.expected_years = std::int64_t{year};
  row.found_years = year_join(found_years);
  row.missing_years = has_rows ? std::string() : std::to_string(year);
  row.expected_jurisdictions = jurisdiction;
  row.found_jurisdictions = has_rows ? jurisdiction : std::string();
  row.missing_jurisdictions = has_rows ? std::string() : jurisdiction;
  row.url = url;
  row.note = fmt::format(fmt::runtime(DETAIL_NOTE), site.domain);
  return row;
}

}  // namespace

Json build_official_completeness(const RuntimePaths& paths, const support::SiteAddress& site,
                                const OfficialResultRows& rows) {
  // Built once and shared by all three groups; it borrows the rows, which outlive it as the
  // caller's argument.
  const RowIndexes index(rows);
  Json result = Json::array();
  for (const CompletenessRow& row : area_rows(index)) result.push_back(to_json(row));
  for (const OfficialPageRow& page : official_page_rows(paths, site)) {
    result.push_back(to_json(overview_row(paths, site, index, page)));
  }
  // The detail pages are derived from the same rows that set the expectations.
  for (const OfficialPageRow& page : official_detail_page_rows(paths, site, rows)) {
    result.push_back(to_json(detail_row(paths, site, index, page)));
  }
  return result;
}

}  // namespace stimmwaage::cache
