/*
 * Turns the fixed page tables and the official result rows into page rows with an id, an address
 * and a cache file path. Overview rows come straight from their table. Detail rows pass through a
 * candidate list first, which merges the known detail pages with pages derived from result rows,
 * one per election type, jurisdiction and year. Nothing is fetched here; the file system is asked
 * only whether a detail page's cache file exists.
 */
#include "cache/monitor/catalogue.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "cache/official/official_result_row.hpp"

namespace stimmwaage::cache {
namespace {

std::string page_url(const support::SiteAddress& site, std::string_view path) {
  return site.base_with_slash + std::string(path);
}

// The members that overview and detail rows share.
OfficialPageRow page_row(int id, std::string url, std::string_view kind, std::string_view title,
                         const std::filesystem::path& cache_file, std::string_view election_type,
                         std::string_view jurisdiction) {
  OfficialPageRow row;
  row.page_id = id;
  row.url = std::move(url);
  row.kind = kind;
  row.title = title;
  // A relative cache path is resolved against the working directory at the time of the call.
  row.raw_path = std::filesystem::absolute(cache_file).string();
  row.election_type = election_type;
  row.jurisdiction = jurisdiction;
  return row;
}

// An empty piece would be found at every position and the loop would not end, hence the early
// return. The search resumes where the piece was cut out, so an occurrence that starts there after
// the erase is removed too.
void remove_every(std::string& text, std::string_view piece) {
  if (piece.empty()) return;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
}

// The candidate that a result row's election stands for; no value for an election without
// detail pages by rule (another election type, a state without a slug).
std::optional<OfficialDetailCandidate> derived_candidate(const std::string& election_type,
                                                        const std::string& jurisdiction, int year,
                                                        const std::string& publication_date) {
  if (election_type == "bundestag" && jurisdiction == "Deutschland") {
    return OfficialDetailCandidate{election_type, jurisdiction, fmt::format("Bundestagswahl {} Detailergebnis", year),
                                   fmt::format("news/{0}/bundestagswahl-{0}.html", year), year, publication_date};
  }
  // The year is format argument 0 and the slug argument 1, so Thüringen in 2024 gives
  // "news/2024/landtagswahl-thueringen-2024.html".
  if (election_type == "landtag") {
    const auto slug = detail_slug(jurisdiction);
    if (!slug) return std::nullopt;
    return OfficialDetailCandidate{election_type, jurisdiction,
                                   fmt::format("Landtagswahl {} {} Detailergebnis", jurisdiction, year),
                                   fmt::format("news/{0}/landtagswahl-{1}-{0}.html", year, *slug), year,
                                   publication_date};
  }
  if (election_type == "europawahl" && jurisdiction == "Deutschland") {
    return OfficialDetailCandidate{election_type, jurisdiction, fmt::format("Europawahl {} Detailergebnis", year),
                                   fmt::format("news/{0}/europawahl-{0}.html", year), year, publication_date};
  }
  return std::nullopt;
}

}  // namespace

// The match is exact and case-sensitive. The returned view points into the constant table, so it
// stays valid after the call.
std::optional<std::string_view> detail_slug(std::string_view jurisdiction) {
  for (const auto& [name, slug] : DETAIL_SLUG_BY_JURISDICTION) {
    if (name == jurisdiction) return slug;
  }
  return std::nullopt;
}

std::filesystem::path official_cache_path(const RuntimePaths& paths, const support::SiteAddress& site,
                                          std::string_view url) {
  std::string rest(url);
  remove_every(rest, site.base_with_slash);
  const auto first = rest.find_first_not_of('/');
  // Slashes at both ends are trimmed before the inner ones become "_", so they leave no stray
  // underscores in the file name. An address of nothing but slashes, or the base address itself,
  // leaves an empty name.
  rest = first == std::string::npos ? std::string() : rest.substr(first, rest.find_last_not_of('/') - first + 1);
  std::replace(rest.begin(), rest.end(), '/', '_');
  // "ergebnisse/berlin.htm" ends up as "ergebnisse_berlin.html", while a name already ending in
  // ".html" does not match and stays as it is.
  if (rest.ends_with(".htm")) {
    rest += 'l';
  }
  return paths.official_results_dir / rest;
}

OfficialPageRows official_page_rows(const RuntimePaths& paths, const support::SiteAddress& site, int first_id) {
  OfficialPageRows rows;
  int id = first_id;
  // With the default first id the eighteen pages take 9000 to 9017, below the detail pages that
  // start at 9100.
  for (const OfficialResultPage& page : OFFICIAL_RESULT_PAGES) {
    const std::string url = page_url(site, page.path);
    rows.push_back(page_row(id++, url, OFFICIAL_RESULT_KIND, "Offizielle Wahlergebnisse " + std::string(page.title),
                            official_cache_path(paths, site, url), page.election_type, page.jurisdiction));
  }
  return rows;
}

std::vector<OfficialDetailCandidate> official_detail_candidates(const OfficialResultRows& result_rows) {
  using Key = std::tuple<std::string, std::string, int>;
  std::map<Key, OfficialDetailCandidate> by_election;
  // The known pages go in first, so their title, path and date win over anything derived from a
  // result row for the same election.
  for (const OfficialDetailResultPage& page : OFFICIAL_DETAIL_RESULT_PAGES) {
    by_election.emplace(Key{std::string(page.election_type), std::string(page.jurisdiction), page.year},
                        OfficialDetailCandidate{std::string(page.election_type), std::string(page.jurisdiction),
                                                std::string(page.title), std::string(page.path), page.year,
                                                std::string(page.publication_date)});
  }
  for (const OfficialResultRow& row : result_rows) {
    if (row.election_type.empty() || row.jurisdiction.empty() || row.year == 0) continue;
    Key key{row.election_type, row.jurisdiction, row.year};
    // The first usable row of an election decides its publication date; later rows with the same
    // key are skipped. A row without a date falls back to January 1, such as "2021-01-01" for
    // 2021.
    if (by_election.contains(key)) continue;
    const std::string publication_date =
        row.publication_date.empty() ? fmt::format("{}-01-01", row.year) : row.publication_date;
    if (auto found = derived_candidate(row.election_type, row.jurisdiction, row.year, publication_date)) {
      by_election.emplace(std::move(key), std::move(*found));
    }
  }
  // Texts by code point (UTF-8 bytes compare in that order), the newest year first.
  std::vector<std::pair<Key, OfficialDetailCandidate>> sorted(by_election.begin(), by_election.end());
  // The years are swapped between the two sides to turn only their order around. For 2025 against
  // 2021 with equal texts, the comparison is 2021 < 2025, which is true, so 2025 comes first.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const auto& [type_a, area_a, year_a] = a.first;
    const auto& [type_b, area_b, year_b] = b.first;
    return std::tie(type_a, area_a, year_b) < std::tie(type_b, area_b, year_a);
  });
  std::vector<OfficialDetailCandidate> candidates;
  for (auto& entry : sorted) candidates.push_back(std::move(entry.second));
  return candidates;
}

OfficialPageRows official_detail_page_rows(const RuntimePaths& paths, const support::SiteAddress& site,
                                           const OfficialResultRows& result_rows, bool existing_only, int first_id) {
  OfficialPageRows rows;
  int number = 0;
  for (const OfficialDetailCandidate& found : official_detail_candidates(result_rows)) {
    // The number is taken before the existence test: if the second of three candidates has no
    // file, the rows returned carry 9100 and 9102.
    const int id = first_id + number++;
    std::string url = page_url(site, found.path);
    const std::filesystem::path cache_file = official_cache_path(paths, site, url);
    if (existing_only && !std::filesystem::exists(cache_file)) continue;
    OfficialPageRow row = page_row(id, std::move(url), OFFICIAL_RESULT_DETAIL_KIND, found.title, cache_file,
                                   found.election_type, found.jurisdiction);
    row.year = found.year;
    row.publication_date = found.publication_date;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace stimmwaage::cache
