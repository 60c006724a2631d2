/*
 * Folds the rows of two database queries into one JSON object that can be compared with an earlier
 * one. Value rows, one per party, become one record per observation; each record then gets a
 * signature over its contents and a numbered key. Coalition rows are reduced to the last one met
 * per key. Both foldings pass over the rows once and rely on the order the queries give them, so
 * the ORDER BY clauses are part of the logic.
 */
#include "cache/monitor/dataset_snapshot.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cache/store/json_members.hpp"
#include "cache/store/database.hpp"
#include "cache/store/row_json.hpp"
#include "cache/store/runtime_files.hpp"
#include "support/digest.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

// The observation's columns that a snapshot record keeps, in the record's order.
constexpr std::array<const char*, 11> META_MEMBERS = {
    "url",     "page_kind", "election_type",    "jurisdiction", "section",  "row_kind",
    "institute", "client",  "publication_date", "table_index",  "row_index"};

// The members whose texts make up the stable key, in the key's order.
constexpr std::array<const char*, 7> KEY_MEMBERS = {"election_type", "jurisdiction", "row_kind",
                                                    "publication_date", "institute", "client", "url"};

// The observation_id in the order keeps the rows of one observation together, which the grouping
// below needs, and settles which of several records with the same key text comes first. The join
// drops an observation without value rows.
constexpr std::string_view VALUE_ROWS_SQL = R"sql(
SELECT o.observation_id, o.url, o.page_kind, o.election_type, o.jurisdiction, o.section, o.row_kind,
       o.institute, o.client, o.publication_date, o.table_index, o.row_index, v.party, v.percent
FROM poll_observations AS o
JOIN poll_values AS v ON v.observation_id = o.observation_id
WHERE o.row_kind IN ('poll', 'election_result', 'average')
ORDER BY o.election_type, o.jurisdiction, o.publication_date, o.institute, o.observation_id, v.party
)sql";

// Ascending dates put the newest row of a key last; on the same date the higher observation_id
// comes later and wins. Averages, undated observations and coalitions with a null name take no
// part.
constexpr std::string_view COALITION_ROWS_SQL = R"sql(
SELECT o.election_type, o.jurisdiction, o.publication_date, o.institute, c.coalition_name, c.coalition,
       c.percent_sum, c.seat_estimate, c.parliament_seats_model, c.majority
FROM poll_observations AS o
JOIN coalition_sums AS c ON c.observation_id = o.observation_id
WHERE o.row_kind IN ('poll', 'election_result') AND c.coalition_name IS NOT NULL
  AND o.publication_date IS NOT NULL
ORDER BY o.election_type, o.jurisdiction, c.coalition_name, o.publication_date, o.observation_id
)sql";

// The table_index and row_index are not among the texts, so a row that moves within its table
// keeps its key text, though its signature changes.
std::string joined_key_text(const Json& record) {
  std::vector<std::string> texts;
  texts.reserve(KEY_MEMBERS.size());
  for (const char* member : KEY_MEMBERS) texts.push_back(text_member(record, member));
  return fmt::format("{}", fmt::join(texts, "|"));
}

// One record per observation, in the order of its first value row; its values in party order.
std::vector<Json> records_from_value_rows(const std::vector<support::Row>& value_rows) {
  std::vector<Json> records;
  std::optional<std::int64_t> current;
  for (const support::Row& row : value_rows) {
    const auto id = std::get<std::int64_t>(row["observation_id"]);
    // The first row finds current empty and so opens a record, which makes records.back() below
    // valid.
    if (current != id) {
      current = id;
      Json record = Json::object();
      for (const char* member : META_MEMBERS) record[member] = value_json(row[member]);
      record["values"] = Json::object();
      records.push_back(std::move(record));
    }
    const support::Value& party = row["party"];
    const std::string code = std::holds_alternative<std::string>(party) ? std::get<std::string>(party) : std::string();
    append_new_member(records.back()["values"], code, value_json(row["percent"]));
  }
  return records;
}

Json keyed_records(std::vector<Json> records, std::vector<std::string>& signatures) {
  Json keyed = Json::object();
  std::unordered_map<std::string, int> seen;
  for (Json& record : records) {
    const std::string text = joined_key_text(record);
    // Counting starts at 1: a text met twice gives keys ending in "#1" and "#2", so no two records
    // share a key.
    const std::string key = fmt::format("{}#{}", text, ++seen[text]);
    std::string signature = snapshot_record_signature(record);
    // The signature covers only META_MEMBERS and the values, so the two members added here do not
    // alter it.
    record["signature"] = signature;
    record["key"] = key;
    signatures.push_back(std::move(signature));
    append_new_member(keyed, key, std::move(record));
  }
  return keyed;
}

std::string coalition_key(const Json& row) {
  std::string name = text_member(row, "coalition_name");
  // The query rules out null names but not empty ones; such rows are told apart by the coalition
  // text.
  if (name.empty()) name = text_member(row, "coalition");
  return fmt::format("{}|{}|{}", text_member(row, "election_type"), text_member(row, "jurisdiction"), name);
}

// The rows come ordered by date within each key, so the last one filed under a key is the latest.
Json latest_coalitions(const std::vector<support::Row>& coalition_rows) {
  std::vector<std::pair<std::string, Json>> latest;
  std::unordered_map<std::string, std::size_t> position;
  for (const support::Row& row : coalition_rows) {
    Json entry = row_json(row);
    std::string key = coalition_key(entry);
    // size() is read before the entry is added, so it is the index the entry will get: with three
    // keys filed, a new one gets 3. A known key keeps its place and only its entry is replaced.
    const auto [found, added] = position.try_emplace(key, latest.size());
    if (added) {
      latest.emplace_back(std::move(key), std::move(entry));
    } else {
      latest[found->second].second = std::move(entry);
    }
  }
  Json result = Json::object();
  for (auto& [key, entry] : latest) append_new_member(result, std::move(key), std::move(entry));
  return result;
}

}  // namespace

std::string snapshot_record_signature(const Json& record) {
  Json meta = Json::object();
  for (const char* member : META_MEMBERS) {
    // A missing member counts as null, so a record without "client" and one with a null client get
    // the same digest.
    const auto found = record.find(member);
    meta[member] = found == record.end() ? Json(nullptr) : *found;
  }
  const auto values = record.find("values");
  const Json signed_part = {{"meta", std::move(meta)},
                            {"values", values == record.end() ? Json::object() : *values}};
  return support::sha256_bytes(support::json_spaced(signed_part, /*sort_keys=*/true));
}

Json build_dataset_snapshot(const RuntimePaths& paths) {
  std::vector<support::Row> value_rows;
  std::vector<support::Row> coalition_rows;
  {
    support::Database db = connect_existing(paths);
    value_rows = rows(db, VALUE_ROWS_SQL);
    coalition_rows = rows(db, COALITION_ROWS_SQL);
  }
  std::vector<std::string> signatures;
  Json records = keyed_records(records_from_value_rows(value_rows), signatures);
  const std::size_t record_count = records.size();
  // unique drops only equal neighbours, hence the sort. Of three records, two with the same
  // signature leave record_count at 3 but the list with two signatures.
  std::sort(signatures.begin(), signatures.end());
  signatures.erase(std::unique(signatures.begin(), signatures.end()), signatures.end());

  Json snapshot = Json::object();
  snapshot["generated_at"] = support::utc_now();
  snapshot["record_count"] = record_count;
  snapshot["records"] = std::move(records);
  snapshot["signatures"] = std::move(signatures);
  snapshot["latest_coalitions"] = latest_coalitions(coalition_rows);
  return snapshot;
}

}  // namespace stimmwaage::cache
