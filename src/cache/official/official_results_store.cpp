/*
 * Keeps the built official result rows in a JSON file together with the election dates that dated
 * them, so that a later reader can tell whether the rows still fit the poll database. A refresh
 * builds the rows and writes the file. The export path compares the stored dates with the current
 * ones and uses the stored rows only when both are equal; otherwise it builds from cached pages.
 */
#include "cache/official/official_results_store.hpp"

#include "cache/official/election_dates.hpp"
#include "cache/official/official_page_source.hpp"
#include "cache/official/official_results_build.hpp"
#include "cache/store/json_members.hpp"
#include "cache/store/json_store.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;

// read_store accepts only a file with this number, so a change of layout needs a new one;
// otherwise files of the old layout would be read as the new.
constexpr int STORE_FORMAT = 1;

Json election_dates_json(const ElectionDateLookup& lookup) {
  Json dates = Json::array();
  for (const auto& [key, date] : lookup) {
    const auto& [election_type, jurisdiction, year] = key;
    dates.push_back(Json{{"election_type", election_type}, {"jurisdiction", jurisdiction}, {"year", year}, {"date", date}});
  }
  return dates;
}

// The store as read from its file.
struct OfficialResultsStore {
  ElectionDateLookup election_dates;
  OfficialResultRows rows;
};

// Anything but an array gives an empty lookup, which in stored_official_results matches only a
// database that yields no election dates either.
ElectionDateLookup election_dates_from_json(const Json& json) {
  ElectionDateLookup lookup;
  if (!json.is_array()) return lookup;
  for (const Json& entry : json) {
    lookup.emplace(ElectionDateKey{text_member(entry, "election_type"), text_member(entry, "jurisdiction"),
                                   whole_member(entry, "year")},
                   text_member(entry, "date"));
  }
  return lookup;
}

// The store when it is one of this layout.
std::optional<OfficialResultsStore> read_store(const RuntimePaths& paths) {
  Json store = read_json(official_results_store_path(paths), nullptr);
  if (!store.is_object()) return std::nullopt;
  const auto format = store.find("format");
  const auto dates = store.find("election_dates");
  const auto rows = store.find("rows");
  // The dates need only be present, since their reader copes with other kinds. The rows must be an
  // array, because another kind would read as a valid store with no results.
  if (format == store.end() || *format != STORE_FORMAT || dates == store.end() || rows == store.end() ||
      !rows->is_array()) {
    return std::nullopt;
  }
  return OfficialResultsStore{election_dates_from_json(*dates), official_result_rows_from_json(*rows)};
}

}  // namespace

fs::path official_results_store_path(const RuntimePaths& paths) { return paths.cache_dir / "official_results.json"; }

OfficialResultRows refresh_official_results(const RuntimePaths& paths, const support::SiteAddress& site) {
  if (!fs::exists(paths.database_path)) return {};
  support::Database connection(paths.database_path, support::Database::Mode::read_only);
  OfficialResultRows rows = build_official_results(paths, site, connection);
  Json store = Json::object();
  store["format"] = STORE_FORMAT;
  store["built_at"] = support::utc_now();
  // The build does not hand back the lookup it used, so the dates are read again over the same
  // connection.
  store["election_dates"] = election_dates_json(election_date_lookup(connection));
  store["rows"] = to_json(rows);
  write_json(official_results_store_path(paths), store);
  return rows;
}

std::optional<OfficialResultRows> read_official_results_store(const RuntimePaths& paths) {
  std::optional<OfficialResultsStore> store = read_store(paths);
  if (!store) return std::nullopt;
  return std::move(store->rows);
}

OfficialResultRows stored_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                                           support::Database& connection) {
  const ElectionDateLookup lookup = election_date_lookup(connection);
  // One added, removed or changed election date is enough to pass over the stored rows. The rows
  // built instead are not saved, so this repeats on later calls until a refresh renews the store.
  if (std::optional<OfficialResultsStore> store = read_store(paths);
      store && store->election_dates == lookup) {
    return std::move(store->rows);
  }
  return build_official_results(paths, site, lookup, &read_cached_official_html);
}

}  // namespace stimmwaage::cache
