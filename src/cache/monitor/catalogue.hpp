#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/official/official_result_row.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::cache {

// One watched overview page of official results.
struct OfficialResultPage {
  std::string_view election_type;
  std::string_view jurisdiction;
  std::string_view title;
  std::string_view path;  // relative to the site's base address
};

// The order fixes the page ids (9000 + position).
inline constexpr std::array<OfficialResultPage, 18> OFFICIAL_RESULT_PAGES{{
    {"bundestag", "Deutschland", "Bundestag", "ergebnisse/bundestag.htm"},
    {"europawahl", "Deutschland", "Europawahl", "ergebnisse/europa.htm"},
    {"landtag", "Baden-Württemberg", "Baden-Württemberg", "ergebnisse/baden-wuerttemberg.htm"},
    {"landtag", "Bayern", "Bayern", "ergebnisse/bayern.htm"},
    {"landtag", "Berlin", "Berlin", "ergebnisse/berlin.htm"},
    {"landtag", "Brandenburg", "Brandenburg", "ergebnisse/brandenburg.htm"},
    {"landtag", "Bremen", "Bremen", "ergebnisse/bremen.htm"},
    {"landtag", "Hamburg", "Hamburg", "ergebnisse/hamburg.htm"},
    {"landtag", "Hessen", "Hessen", "ergebnisse/hessen.htm"},
    {"landtag", "Mecklenburg-Vorpommern", "Mecklenburg-Vorpommern", "ergebnisse/mecklenburg.htm"},
    {"landtag", "Niedersachsen", "Niedersachsen", "ergebnisse/niedersachsen.htm"},
    {"landtag", "Nordrhein-Westfalen", "Nordrhein-Westfalen", "ergebnisse/nordrhein-westfalen.htm"},
    {"landtag", "Rheinland-Pfalz", "Rheinland-Pfalz", "ergebnisse/rheinland-pfalz.htm"},
    {"landtag", "Saarland", "Saarland", "ergebnisse/saarland.htm"},
    {"landtag", "Sachsen", "Sachsen", "ergebnisse/sachsen.htm"},
    {"landtag", "Sachsen-Anhalt", "Sachsen-Anhalt", "ergebnisse/sachsen-anhalt.htm"},
    {"landtag", "Schleswig-Holstein", "Schleswig-Holstein", "ergebnisse/schleswig-holstein.htm"},
    {"landtag", "Thüringen", "Thüringen", "ergebnisse/thueringen.htm"},
}};

// A detail result page of one election.
struct OfficialDetailResultPage {
  std::string_view election_type;
  std::string_view jurisdiction;
  std::string_view title;
  std::string_view path;
  int year;
  std::string_view publication_date;
};

// Detail pages known without any result rows.
inline constexpr std::array<OfficialDetailResultPage, 1> OFFICIAL_DETAIL_RESULT_PAGES{{
    {"bundestag", "Deutschland", "Bundestagswahl 2025 Detailergebnis", "news/2025/bundestagswahl-2025.html",
     2025, "2025-02-23"},
}};

// The word that stands for a state in the addresses of its detail pages. The states are named
// as the official pages name them, with umlauts.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 16> DETAIL_SLUG_BY_JURISDICTION{{
    {"Baden-Württemberg", "baden-wuerttemberg"},
    {"Bayern", "bayern"},
    {"Berlin", "berlin"},
    {"Brandenburg", "brandenburg"},
    {"Bremen", "bremen"},
    {"Hamburg", "hamburg"},
    {"Hessen", "hessen"},
    {"Mecklenburg-Vorpommern", "mecklenburg-vorpommern"},
    {"Niedersachsen", "niedersachsen"},
    {"Nordrhein-Westfalen", "nordrhein-westfalen"},
    {"Rheinland-Pfalz", "rheinland-pfalz"},
    {"Saarland", "saarland"},
    {"Sachsen", "sachsen"},
    {"Sachsen-Anhalt", "sachsen-anhalt"},
    {"Schleswig-Holstein", "schleswig-holstein"},
    {"Thüringen", "thueringen"},
}};

inline constexpr int FIRST_OFFICIAL_PAGE_ID = 9000;
inline constexpr int FIRST_OFFICIAL_DETAIL_PAGE_ID = 9100;
inline constexpr std::string_view OFFICIAL_RESULT_KIND = "official_result";
inline constexpr std::string_view OFFICIAL_RESULT_DETAIL_KIND = "official_result_detail";

// The slug of a state as written with umlauts; no value for any other name.
std::optional<std::string_view> detail_slug(std::string_view jurisdiction);

// The cache file of an official page: the address without the site's base address, its path
// segments joined by "_", ending in ".html", in the cache's "official_results" folder.
std::filesystem::path official_cache_path(const RuntimePaths& paths, const support::SiteAddress& site,
                                          std::string_view url);

// An official page row: what the page manifest watches, the parsers read and the site lists of
// an official page.
struct OfficialPageRow {
  int page_id = 0;
  std::string url;
  std::string kind;  // OFFICIAL_RESULT_KIND or OFFICIAL_RESULT_DETAIL_KIND
  std::string title;
  std::string raw_path;  // the page's cache file, absolute
  std::string election_type;
  std::string jurisdiction;
  int year = 0;                  // detail pages only
  std::string publication_date;  // detail pages only

  bool operator==(const OfficialPageRow&) const = default;
};

using OfficialPageRows = std::vector<OfficialPageRow>;

// The eighteen overview page rows on the site, in catalogue order.
OfficialPageRows official_page_rows(const RuntimePaths& paths, const support::SiteAddress& site,
                                    int first_id = FIRST_OFFICIAL_PAGE_ID);

// A detail page that the catalogue or a result row leads one to expect; path is relative to
// the site's base address.
struct OfficialDetailCandidate {
  std::string election_type;
  std::string jurisdiction;
  std::string title;
  std::string path;
  int year = 0;
  std::string publication_date;

  bool operator==(const OfficialDetailCandidate&) const = default;
};

// The detail pages that the catalogue and the official result rows lead one to expect, sorted
// by election type, jurisdiction, then year descending.
std::vector<OfficialDetailCandidate> official_detail_candidates(const OfficialResultRows& result_rows = {});

// The detail page rows of the candidates, numbered in candidate order. With existing_only,
// candidates without a cache file are left out; they still use up their number, so the ids
// of the others stay the same whichever files exist.
OfficialPageRows official_detail_page_rows(const RuntimePaths& paths, const support::SiteAddress& site,
                                           const OfficialResultRows& result_rows = {}, bool existing_only = false,
                                           int first_id = FIRST_OFFICIAL_DETAIL_PAGE_ID);

}  // namespace stimmwaage::cache
