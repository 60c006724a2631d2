/*
 * Compares two dataset snapshots and reports new polls, changed polls and coalitions whose
 * majority changed. Records are matched by signature, then by key, then by contents, so that rows
 * which merely moved raise no entry. The old records not matched under their own key form a pool,
 * and each match by contents uses one up. The indexes, buckets and pool hold views and pointers
 * into the snapshots, which must therefore stay alive and unmodified during the comparison.
 * Records and coalitions that exist only in the old snapshot produce no entry.
 */
#include "cache/monitor/dataset_diff.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cache/store/json_members.hpp"
#include "support/number_text.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

const Json& member_or_empty(const Json& object, const char* name) {
  // The fallback is static because a reference to it is returned. Callers can then iterate over
  // the result without testing for a missing or mistyped member.
  static const Json empty_object = Json::object();
  if (!object.is_object()) return empty_object;
  const auto found = object.find(name);
  return found == object.end() || !found->is_object() ? empty_object : *found;
}

// A number as the signature writes it: reals with ".0" for whole numbers, integers plainly.
std::string number_text(const Json& value) {
  if (value.is_number_float()) return support::format_real(value.get<double>());
  if (value.is_number()) return value.dump();
  return "-";
}

// Party code to percent, ordered by character code; values that are no number are missing.
std::map<std::string, std::optional<double>> party_values(const Json& values) {
  std::map<std::string, std::optional<double>> result;
  if (!values.is_object()) return result;
  for (const auto& [party, percent] : values.items()) {
    // A null percent keeps its party in the map without a value, so it is still listed as "-".
    result[party] = percent.is_number() ? std::optional<double>(percent.get<double>()) : std::nullopt;
  }
  return result;
}

std::string title_base(const Json& record) {
  // Empty parts leave their separators behind. The trim below removes them at both ends, but an
  // empty middle part leaves two spaces inside the text. If all three are empty, only spaces
  // remain and the result is empty.
  const std::string text = fmt::format("{} {} {}", text_member(record, "election_type"),
                                       text_member(record, "jurisdiction"), text_member(record, "publication_date"));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<std::string> text_or_none(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The members that every record and coalition entry shares, up to the title and place.
ChangeEntry record_entry(std::string_view detected_at, const char* type, std::string title, const Json& record) {
  ChangeEntry entry;
  entry.detected_at = detected_at;
  entry.type = type;
  entry.title = std::move(title);
  entry.url = text_member(record, "url");
  entry.place = ChangeEntry::Place{text_or_none(record, "election_type"), text_or_none(record, "jurisdiction"),
                                   text_or_none(record, "publication_date"), text_or_none(record, "institute")};
  return entry;
}

ChangeEntry new_observation_entry(std::string_view detected_at, const Json& record) {
  const Json& values = member_or_empty(record, "values");
  ChangeEntry entry = record_entry(detected_at, "new_observation", "Neue Beobachtung: " + title_base(record), record);
  entry.details = values_summary(values);
  entry.new_values = values;
  return entry;
}

ChangeEntry value_changed_entry(std::string_view detected_at, const Json& old_record, const Json& record) {
  // Both are references into the snapshots or to the shared empty object; the entry takes its own
  // copies below.
  const Json& old_values = member_or_empty(old_record, "values");
  const Json& new_values = member_or_empty(record, "values");
  std::vector<std::string> differences = diff_values(old_values, new_values);
  // The limit shortens the details text only, as old_values and new_values keep the full objects.
  // The details are empty when the records differ in some member other than the percents.
  if (differences.size() > MAX_LISTED_VALUE_DIFFERENCES) differences.resize(MAX_LISTED_VALUE_DIFFERENCES);
  ChangeEntry entry = record_entry(detected_at, "poll_value_changed", "Werte geändert: " + title_base(record), record);
  entry.details = fmt::format("{}", fmt::join(differences, "; "));
  entry.old_values = old_values;
  entry.new_values = new_values;
  return entry;
}

std::int64_t majority_of(const Json& row) {
  const auto found = row.find("majority");
  if (found == row.end() || !found->is_number()) return 0;
  // A real is cut towards zero. A missing or non-numeric majority has already become 0, so going
  // from missing to 0 is no flip.
  return found->is_number_float() ? static_cast<std::int64_t>(found->get<double>()) : found->get<std::int64_t>();
}

std::string sums_text(const Json& row) {
  // A percent sum of 48.5 with 61 seats reads "48.5%/61 Sitze"; a missing number shows as "-".
  return fmt::format("{}%/{} Sitze", number_text(member_or_null(row, "percent_sum")),
                     number_text(member_or_null(row, "seat_estimate")));
}

// A coalition row has no address, so its entry's url stays empty.
ChangeEntry majority_flip_entry(std::string_view detected_at, const Json& old_row, const Json& row) {
  ChangeEntry entry = record_entry(detected_at, "coalition_majority_flip",
                                   "Mehrheit gekippt: " + text_member(row, "coalition_name"), row);
  entry.details = fmt::format("{} -> {}", sums_text(old_row), sums_text(row));
  return entry;
}

ChangeEntry summary_entry(std::string_view detected_at, std::size_t count) {
  ChangeEntry entry;
  entry.detected_at = detected_at;
  entry.type = "data_change_summary";
  entry.title = "Viele Datenveränderungen erkannt";
  entry.details = fmt::format("{} einzelne Datenveränderungen; Anzeige wurde zusammengefasst.", count);
  return entry;
}

// A snapshot without usable signatures gives an empty set. The comparison then rests on keys and
// contents alone.
std::unordered_set<std::string> signature_set(const Json& snapshot) {
  std::unordered_set<std::string> signatures;
  if (!snapshot.is_object()) return signatures;
  const auto found = snapshot.find("signatures");
  if (found == snapshot.end() || !found->is_array()) return signatures;
  for (const Json& signature : *found) {
    if (signature.is_string()) signatures.insert(signature.get<std::string>());
  }
  return signatures;
}

// Looking names up in an ordered object is linear, so large ones get an index.
std::unordered_map<std::string_view, const Json*> index_members(const Json& object) {
  std::unordered_map<std::string_view, const Json*> index;
  index.reserve(object.size());
  // The views and pointers refer to the object's own members, so the index must not outlive the
  // object or a change to it.
  for (const auto& [name, value] : object.items()) index.emplace(name, &value);
  return index;
}

bool is_position_member(const std::string& name) {
  // The signature and the key count as position here, so records with different signatures can
  // still compare as the same poll.
  return name == "table_index" || name == "row_index" || name == "signature" || name == "key";
}

// Whether two records agree in everything but where they stand in their table: a new poll at
// the top of a table moves every row below it, and those rows have not changed.
bool same_apart_from_position(const Json& a, const Json& b) {
  if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
  for (const auto& [name, value] : a.items()) {
    if (is_position_member(name)) continue;
    const auto other = b.find(name);
    if (other == b.end() || *other != value) return false;
  }
  return true;
}

// The key without its count: the records that a recount can file under each other's keys.
std::string_view key_base(std::string_view key) { return key.substr(0, key.rfind('#')); }

// The key base with a hash of the values: two records can only be the same when both agree.
struct ContentsBucket {
  // A view into the key's text in the snapshot, not a copy. A key "x#2" gives "x", and a key
  // without "#" is used whole.
  std::string_view key_base;
  std::size_t values_hash = 0;
  bool operator==(const ContentsBucket&) const = default;
};

struct ContentsBucketHash {
  std::size_t operator()(const ContentsBucket& bucket) const {
    // The result depends on just the two compared fields, so equal buckets hash alike, as the map
    // requires.
    return std::hash<std::string_view>{}(bucket.key_base) ^ (bucket.values_hash * 0x9e3779b97f4a7c15ULL);
  }
};

ContentsBucket bucket_of(std::string_view key, const Json& record) {
  std::size_t hash = 0;
  for (const auto& [party, percent] : member_or_empty(record, "values").items()) {
    // Every number is hashed as a double, because JSON comparison treats 30 and 30.0 as equal and
    // equal records must land in the same bucket. Values that are no number share one hash;
    // same_apart_from_position tells them apart later.
    const std::size_t value = percent.is_number() ? std::hash<double>{}(percent.get<double>()) : 1;
    // The running product makes the hash depend on the order of the parties.
    hash = hash * 31 + (std::hash<std::string_view>{}(party) ^ value);
  }
  return {key_base(key), hash};
}

// The old records that no new record under the same key accounts for: a record that moved may
// also have been filed under another count of its key.
using Unaccounted = std::unordered_map<ContentsBucket, std::vector<const Json*>, ContentsBucketHash>;

Unaccounted unaccounted_old_records(const Json& old_records,
                                    const std::unordered_map<std::string_view, const Json*>& new_records) {
  Unaccounted unaccounted;
  for (const auto& [key, record] : old_records.items()) {
    const auto found = new_records.find(key);
    // Equal signatures settle it cheaply. Otherwise the contents decide, so a row whose position
    // alone changed under the same key does not enter the pool.
    if (found != new_records.end() && (text_member(*found->second, "signature") == text_member(record, "signature") ||
                                       same_apart_from_position(*found->second, record))) {
      continue;
    }
    unaccounted[bucket_of(key, record)].push_back(&record);
  }
  return unaccounted;
}

// Uses up an unaccounted old record with the same contents as the new one, if there is one.
bool take(Unaccounted& unaccounted, std::string_view key, const Json& record) {
  const auto found = unaccounted.find(bucket_of(key, record));
  if (found == unaccounted.end()) return false;
  auto& candidates = found->second;
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    // The bucket covers just the key base and a hash of the values, so other members, such as the
    // institute, still have to be compared in full.
    if (same_apart_from_position(**it, record)) {
      // Erasing ensures that one old record cannot account for two new ones. It invalidates the
      // iterator, so the loop has to end here.
      candidates.erase(it);
      return true;
    }
  }
  return false;
}

// If old "x#1" and "x#2" hold polls A and B and the new snapshot holds them swapped, both old
// records enter the pool. Each new record then finds its contents there under the shared base "x",
// and nothing is reported.
void append_record_entries(ChangeEntries& entries, const Json& old_snapshot, const Json& new_snapshot,
                           std::string_view detected_at) {
  const std::unordered_set<std::string> old_signatures = signature_set(old_snapshot);
  const Json& new_records = member_or_empty(new_snapshot, "records");
  // One index serves the lookups by key in the loop below; the pool is built from the other
  // direction, with old records looked up among the new ones.
  const auto old_records = index_members(member_or_empty(old_snapshot, "records"));
  Unaccounted unaccounted = unaccounted_old_records(member_or_empty(old_snapshot, "records"), index_members(new_records));
  for (const auto& [key, record] : new_records.items()) {
    const std::string signature = text_member(record, "signature");
    const auto old_record = old_records.find(key);
    const bool same_key_old = old_record != old_records.end();
    if (old_signatures.contains(signature)) {
      // Unchanged; when it was filed under another key, that old record is used up.
      if (!same_key_old || text_member(*old_record->second, "signature") != signature) take(unaccounted, key, record);
      // The record is skipped whether or not the pool had a match. Taking it out just keeps that
      // old record from excusing a different new one later.
      continue;
    }
    // The signature is new, yet the contents under this key are the same, as when a row moved down
    // its table.
    if (same_key_old && same_apart_from_position(*old_record->second, record)) continue;
    // This has to come before the report, or a poll filed under another count of its key would
    // appear as changed or new.
    if (take(unaccounted, key, record)) continue;
    // No old record has these contents. A key that existed before means a changed poll; an unknown
    // key means a new one.
    if (same_key_old) {
      entries.push_back(value_changed_entry(detected_at, *old_record->second, record));
    } else {
      entries.push_back(new_observation_entry(detected_at, record));
    }
  }
}

void append_majority_flips(ChangeEntries& entries, const Json& old_snapshot, const Json& new_snapshot,
                           std::string_view detected_at) {
  const auto old_rows = index_members(member_or_empty(old_snapshot, "latest_coalitions"));
  for (const auto& [key, row] : member_or_empty(new_snapshot, "latest_coalitions").items()) {
    const auto old_row = old_rows.find(key);
    // A coalition without an old row has nothing to flip from, so its first appearance is not
    // reported.
    if (old_row == old_rows.end()) continue;
    if (majority_of(*old_row->second) != majority_of(row)) {
      entries.push_back(majority_flip_entry(detected_at, *old_row->second, row));
    }
  }
}

}  // namespace

// Every entry gets the same detection time. Record changes come before majority flips, so the
// flips are the first to fall out of a long list.
ChangeEntries diff_dataset_snapshots(const Json& old_snapshot, const Json& new_snapshot, std::string_view detected_at) {
  ChangeEntries entries;
  append_record_entries(entries, old_snapshot, new_snapshot, detected_at);
  append_majority_flips(entries, old_snapshot, new_snapshot, detected_at);
  if (entries.size() <= MAX_LISTED_DATA_CHANGES) return entries;
  ChangeEntries summarised;
  summarised.reserve(MAX_LISTED_DATA_CHANGES + 1);
  // The count is taken before the cut and covers the entries that are left out. The result holds
  // one element more than the limit, with the summary in front.
  summarised.push_back(summary_entry(detected_at, entries.size()));
  for (std::size_t i = 0; i < MAX_LISTED_DATA_CHANGES; ++i) summarised.push_back(std::move(entries[i]));
  return summarised;
}

std::string values_summary(const Json& values) {
  std::vector<std::string> parts;
  for (const auto& [party, percent] : party_values(values)) {
    // The g format drops trailing zeros: A at 30.0 and B without a value give "A 30%, B -%". The
    // parties come in the map's order, not in that of the JSON.
    parts.push_back(percent ? fmt::format("{} {:g}%", party, *percent) : fmt::format("{} -%", party));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::vector<std::string> diff_values(const Json& old_values, const Json& new_values) {
  const auto old_map = party_values(old_values);
  const auto new_map = party_values(new_values);
  // Joining both sides by party also catches those on one side only. Old A 30.0, B 5.0 and new A
  // 31.5, C 4.0 give "A: 30.0 -> 31.5", "B: 5.0 -> -" and "C: - -> 4.0".
  std::map<std::string, std::pair<std::optional<double>, std::optional<double>>> both;
  for (const auto& [party, percent] : old_map) both[party].first = percent;
  for (const auto& [party, percent] : new_map) both[party].second = percent;
  const auto text = [](const std::optional<double>& value) {
    return value ? support::format_real(*value) : std::string("-");
  };
  std::vector<std::string> differences;
  for (const auto& [party, pair] : both) {
    // Two empty values are equal, so a party that goes from null to absent makes no difference.
    // Numbers are compared exactly, without a tolerance.
    if (pair.first != pair.second) {
      differences.push_back(fmt::format("{}: {} -> {}", party, text(pair.first), text(pair.second)));
    }
  }
  return differences;
}

}  // namespace stimmwaage::cache
