#include "cache/export/site_data_export.hpp"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>

#include "cache/export/change_feed.hpp"
#include "cache/export/coalition_records.hpp"
#include "cache/export/directories.hpp"
#include "cache/export/download_tables.hpp"
#include "cache/export/fetch_failures.hpp"
#include "cache/export/observation_raw_rows.hpp"
#include "cache/export/official_completeness.hpp"
#include "cache/export/official_inputs.hpp"
#include "cache/export/record_relay.hpp"
#include "cache/export/site_data_queries.hpp"
#include "cache/export/site_data_writer.hpp"
#include "cache/export/value_records.hpp"
#include "cache/official/official_results_store.hpp"
#include "cache/store/database.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/row_json.hpp"
#include "cache/store/runtime_files.hpp"
#include "cache/store/settings.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

using support::Json;

namespace {

namespace fs = std::filesystem;

constexpr int EXPORT_CACHE_KIB = 16 * 1024;

Json records(support::Database& db, std::string_view sql) {
  Json out = Json::array();
  for (const support::Row& row : rows(db, sql)) out.push_back(row_json(row));
  return out;
}

std::optional<std::string> text_value(const support::Value& value) {
  if (!std::holds_alternative<std::string>(value)) return std::nullopt;
  return std::get<std::string>(value);
}

std::vector<ObservationNames> observation_names(support::Database& db) {
  std::vector<ObservationNames> names;
  for (const support::Row& row : rows(db, OBSERVATION_NAMES_QUERY)) {
    names.push_back({text_value(row["row_kind"]).value_or(""), text_value(row["institute"]), text_value(row["client"]),
                     text_value(row["publication_date"])});
  }
  return names;
}

std::string archive_cutoff_note(std::string_view site_domain) {
  return fmt::format(
      "Ab diesem Zeitpunkt ist die laufende {}-Umfragenabdeckung im aktuellen Datenbestand deutlich dichter. "
      "Aeltere lokal vorhandene Werte bleiben im Archiv erhalten.",
      site_domain);
}

// What the page manifest says about each address; of two entries for one address the later wins.
class ManifestIndex {
 public:
  explicit ManifestIndex(const Json& manifest) {
    if (!manifest.is_object()) return;
    const auto pages = manifest.find("pages");
    if (pages == manifest.end() || !pages->is_array()) return;
    for (const Json& entry : *pages) {
      if (!entry.is_object()) continue;
      const auto url = entry.find("url");
      if (url != entry.end() && url->is_string()) entries_[url->get<std::string>()] = &entry;
    }
  }

  // Adds enabled, last_checked_at, last_changed_at and last_status to a page record.
  void complete(Json& page) const {
    const Json* entry = find(page.value("url", std::string()));
    const auto member = [&](std::string_view name, const Json& fallback) {
      if (entry == nullptr) return fallback;
      const auto found = entry->find(name);
      return found != entry->end() ? *found : fallback;
    };
    page["enabled"] = member("enabled", true);
    page["last_checked_at"] = member("last_checked_at", nullptr);
    page["last_changed_at"] = member("last_changed_at", nullptr);
    page["last_status"] = member("last_status", nullptr);
  }

 private:
  const Json* find(const std::string& url) const {
    const auto found = entries_.find(url);
    return found != entries_.end() ? found->second : nullptr;
  }
  std::unordered_map<std::string, const Json*> entries_;
};

// The database's poll pages, then the official pages whose address the database does not have.
Json page_records(Json database_pages, const OfficialPageRows& official_pages, const ManifestIndex& manifest) {
  std::unordered_map<std::string, bool> known;
  for (Json& page : database_pages) {
    manifest.complete(page);
    known[page.value("url", std::string())] = true;
  }
  for (const OfficialPageRow& official : official_pages) {
    if (known.contains(official.url)) continue;
    Json page = Json::object();
    page["page_id"] = official.page_id;
    page["url"] = official.url;
    page["kind"] = official.kind;
    page["title"] = official.title;
    page["fetched_at"] = nullptr;
    manifest.complete(page);
    database_pages.push_back(std::move(page));
  }
  return database_pages;
}

Json summary_record(const Json& counts, Json scopes, const Json& status, int poll_interval_seconds) {
  Json summary = Json::object();
  summary["generated_at"] = support::utc_now();
  summary["counts"] = counts;
  summary["scopes"] = std::move(scopes);
  summary["poll_interval_seconds"] = poll_interval_seconds;
  summary["status"] = status;
  summary["archive_cutoff_date"] = std::string(ARCHIVE_CUTOFF_DATE);
  return summary;
}

// Everything the export writes that is small enough to hold, gathered before anything is written.
struct SiteData {
  Json counts;
  Json scopes;
  Json raw_rows;
  Json database_pages;
  // Of each observation of "institutes.json" only what the directories count.
  std::vector<ObservationNames> observation_names;
  Json quality = Json::object();
  OfficialResultRows official_results;
  Json pages;
  Json changes;
  Json status;
  Json threshold_rules;
  Json coalition_rules;
  Json institute_directory;
  Json client_directory;
};

// The observation, value and coalition records, streamed from the database when they are
// written; the writer gives the observations' institutes and clients their canonical names.
struct StreamedQueries {
  ValueRecords latest_values;
  ValueRecords poll_values;
  CoalitionRecords coalitions;
  support::Statement observations;
};

void read_database(const RuntimePaths& paths, const support::SiteAddress& site, support::Database& db,
                   SiteData& data) {
  data.counts = row_json(rows(db, COUNTS_QUERY).at(0));
  data.scopes = records(db, SCOPES_QUERY);
  data.raw_rows = build_observation_raw_rows(paths, db);
  data.database_pages = records(db, DATABASE_PAGES_QUERY);
  data.observation_names = observation_names(db);
  data.quality["archive_cutoff_date"] = std::string(ARCHIVE_CUTOFF_DATE);
  data.quality["archive_cutoff_note"] = archive_cutoff_note(site.domain);
  data.quality["counts_by_kind"] = records(db, COUNTS_BY_KIND_QUERY);
  data.quality["missing_metadata"] = records(db, MISSING_METADATA_QUERY);
  data.official_results = stored_official_results(paths, site, db);
  data.quality["official_completeness"] = build_official_completeness(paths, site, data.official_results);
}

void read_stores(const RuntimePaths& paths, const support::SiteAddress& site, SiteData& data) {
  const Json manifest = read_json(paths.manifest_path, Json{{"pages", Json::array()}});
  data.pages = page_records(std::move(data.database_pages), export_official_pages(paths, site, data.official_results),
                            ManifestIndex(manifest));
  data.changes = read_json(paths.change_log_path, Json{{"entries", Json::array()}});
  data.status = read_json(paths.status_path, Json::object());
  data.threshold_rules = read_json(paths.threshold_rules_path, Json::array());
  data.coalition_rules = read_json(paths.coalition_rules_path, Json::object());
  data.quality["fetch_failures"] = read_fetch_failures(paths.data_dir / FETCH_FAILURES_FILE_NAME);
}

// The directories and name groups count the names as stored; the exported records then carry
// the canonical ones.
void build_directories(SiteData& data) {
  const std::vector<ObservationNames>& names = data.observation_names;
  data.quality["institute_name_groups"] =
      build_name_similarity_groups(names, &ObservationNames::institute, canonical_institute_name, "Ähnliche Institutsnamen");
  data.quality["client_name_groups"] =
      build_name_similarity_groups(names, &ObservationNames::client, canonical_client_name, "Ähnliche Auftraggebernamen");
  data.institute_directory = build_institute_directory(names);
  data.client_directory = build_client_directory(names);
  data.observation_names = {};
}

// The database reads the next records while the writer writes the last ones.
void write_relayed(SiteDataWriter& writer, std::string_view file_name, RecordSource& records) {
  RecordRelay::run(records, [&](RecordSource& relayed) { writer.write_records(file_name, relayed); });
}

void write_site_data(const RuntimePaths& paths, const Settings& settings, const SiteData& data,
                     StreamedQueries& streamed) {
  SiteDataWriter writer(paths);
  writer.write_value("summary.json",
                     summary_record(data.counts, data.scopes, data.status, settings.check_interval_seconds()));
  write_relayed(writer, "latest_values.json", streamed.latest_values);
  write_relayed(writer, "poll_values.json", streamed.poll_values);
  write_relayed(writer, "coalitions_named.json", streamed.coalitions);
  writer.write_value("pages.json", data.pages);
  writer.write_rows("institutes.json", streamed.observations);
  writer.write_value("institute_directory.json", data.institute_directory);
  writer.write_value("client_directory.json", data.client_directory);
  writer.write_value("official_results.json", to_json(data.official_results));
  writer.write_value("changes.json", data.changes);
  writer.add_bundle_member("data/status.json", data.status);
  writer.write_value("threshold_rules.json", data.threshold_rules);
  writer.write_value("coalition_rules.json", data.coalition_rules);
  writer.write_value("data_quality.json", data.quality);
  writer.write_value("observation_raw_rows.json", data.raw_rows);
  writer.finish();
}

}  // namespace

void export_site_data(const RuntimePaths& paths, const Settings& settings) {
  if (!fs::exists(paths.database_path)) return;
  support::Database db = connect(paths);
  // The value files read their values in rank order, scattered over the file, and the coalition
  // sort reads every coalition row: a page cache of 16 MiB instead of SQLite's 2 MiB spares the
  // kernel copying the same pages again and again (half of the export's system time).
  db.exec(fmt::format("PRAGMA cache_size = -{}", EXPORT_CACHE_KIB));
  {
    // Prepared first, so that a database without the expected tables fails before anything is
    // written; stepped only while their files are written, so that no value is held in memory.
    StreamedQueries streamed{ValueRecords(db, LATEST_VALUE_QUERIES()), ValueRecords(db, POLL_VALUE_QUERIES()),
                             CoalitionRecords(db), db.prepare(OBSERVATIONS_QUERY)};
    Json changes;
    {
      SiteData data;
      read_database(paths, settings.site, db, data);
      read_stores(paths, settings.site, data);
      build_directories(data);
      write_site_data(paths, settings, data, streamed);
      changes = std::move(data.changes);
    }
    // The download tables hold every poll of their own, so the data above is gone first.
    write_download_tables(paths, db);
    write_change_feed(paths, changes, settings.public_site_url);
  }
  db.close();
}

}  // namespace stimmwaage::cache
