/*
 * Thins out a run's observations to the first of each set of duplicates, and carries over
 * observations from the previous SQLite database that the run did not find again. Both jobs
 * compare keys: an identity of address, scope, row kind, date, institute and client, and a
 * signature of the sorted, rounded party percents. Deduplication empties the client in its key,
 * merging keeps it. Observations and value rows sit in separate lists joined only by
 * observation_id, so values are grouped by id before keys are built, and a carried-over
 * observation passes its new id on to its value rows.
 */
#include "scrape/dedup_merge.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "scrape/decimal_rounding.hpp"
#include "scrape/poll_database.hpp"
#include "support/json_text.hpp"
#include "support/number_text.hpp"
#include "support/sqlite.hpp"
#include "support/value.hpp"

namespace stimmwaage::scrape {
namespace {

// Percents that differ only by floating-point noise must compare equal in a signature:
// 0.30000000000000004 and 0.3 both become 0.3.
constexpr int SIGNATURE_DECIMALS = 4;

using ValuesById = std::unordered_map<std::int64_t, std::vector<PartyValue>>;

// Copies the rows, so the groups stay valid while the source list grows. merge_previous_database
// needs that, since it appends to the list it grouped.
ValuesById group_by_observation(const std::vector<PartyValue>& values) {
  ValuesById grouped;
  for (const PartyValue& value : values) {
    grouped[value.observation_id].push_back(value);
  }
  return grouped;
}

// An id without value rows gets one shared empty list, so a reference can be returned without
// adding an entry to the map. Any other reference lives only as long as grouped.
const std::vector<PartyValue>& values_of(const ValuesById& grouped, std::int64_t observation_id) {
  static const std::vector<PartyValue> none;
  auto found = grouped.find(observation_id);
  return found == grouped.end() ? none : found->second;
}

// The duplicate key of one run: the identity without the client, plus the values.
struct DuplicateKey {
  // The comparison includes the client, so first_of_duplicates has to empty it before the key
  // enters the set.
  ObservationIdentity identity;
  ValueSignature values;
  auto operator<=>(const DuplicateKey&) const = default;
};

// --- reading the previous database -------------------------------------------------------

std::optional<std::string> optional_text(const support::Value& value) {
  if (support::is_missing(value)) {
    return std::nullopt;
  }
  return support::value_text(value);
}

// An integer cell is accepted as well, so a percent stored as 5 reads as 5.0. Missing gives
// nullopt, and text throws.
std::optional<double> optional_real(const support::Value& value) {
  if (const auto* real = std::get_if<double>(&value)) {
    return *real;
  }
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return static_cast<double>(*number);
  }
  if (support::is_missing(value)) {
    return std::nullopt;
  }
  throw std::runtime_error(fmt::format("previous database holds a text where a number belongs: {}",
                                       std::get<std::string>(value)));
}

// The integer case comes first so that large numbers do not pass through a double, which holds
// whole numbers exactly only up to 2^53. A real is cut toward zero: 1000.7 gives 1000.
std::optional<std::int64_t> optional_integer(const support::Value& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return *number;
  }
  if (const auto real = optional_real(value)) {
    return static_cast<std::int64_t>(*real);
  }
  return std::nullopt;
}

// The ids here are those of the previous database. The same number can belong to a different
// observation in the current run, so the two sets of ids must not be mixed.
struct PreviousData {
  std::vector<Observation> observations;
  ValuesById values;
};

// The parts go into the SQL unescaped, so callers pass fixed names. A non-empty order has to bring
// its own leading space.
std::string select_sql(std::string_view table, const auto& fields, std::string_view order) {
  return fmt::format("SELECT {} FROM {}{}", fmt::join(fields, ", "), table, order);
}

PreviousData read_previous(const std::filesystem::path& database) {
  // A read-write connection checkpoints and removes the journal files when it closes, so none
  // is left beside the file that the new database replaces. The connection closes on every
  // path out of here, also when a query throws.
  support::Database db(database);
  PreviousData previous;
  // The order decides which of two equal old observations is kept and which new ids the archived
  // ones receive, so it has to be fixed.
  for (const support::Row& row :
       db.query(select_sql("poll_observations", OBSERVATION_FIELDS, " ORDER BY observation_id"))) {
    previous.observations.push_back(observation_from_row(row));
  }
  // Matching does not depend on the order of these rows, because value_signature sorts them.
  for (const support::Row& row : db.query(select_sql("poll_values", PARTY_VALUE_FIELDS, ""))) {
    PartyValue value = value_from_row(row);
    previous.values[value.observation_id].push_back(std::move(value));
  }
  return previous;
}

// --- archiving ---------------------------------------------------------------------------

std::string archive_reason(std::string_view site_domain) {
  // The German text says that the record was present in an earlier local run and was not found
  // again by the current fetch.
  return fmt::format(
      "Datensatz war in einem frueheren lokalen Lauf vorhanden und wurde beim aktuellen "
      "{}-Abruf nicht erneut gefunden.",
      site_domain);
}

// The result is an object in every case, so archived_meta can add its keys. Text that is not a
// JSON object is kept whole under one key: [1] becomes {"previous_raw_meta_json": "[1]"}.
support::Json previous_meta(const std::string& text) {
  if (text.empty()) {
    return support::Json::object();
  }
  std::optional<support::Json> parsed;
  try {
    parsed = support::parse_json(text);
  } catch (const std::exception&) {
    parsed.reset();  // ill-formed UTF-8 is just another text that is not JSON
  }
  if (parsed && parsed->is_object()) {
    return *parsed;
  }
  support::Json wrapped = support::Json::object();
  wrapped["previous_raw_meta_json"] = text;
  return wrapped;
}

// A record archived by an earlier run already holds an object with these keys. They are
// overwritten, so repeated archiving does not nest or lengthen the metadata.
std::string archived_meta(const std::string& text, const std::string& reason) {
  support::Json meta = previous_meta(text);
  meta["archived_from_previous_database"] = true;
  meta["archive_reason"] = reason;
  return support::json_spaced(meta);
}

}  // namespace

// Cells are looked up by column name, so the order of the selected columns does not matter.
// Missing ids and indexes become 0, while a missing sample size or undecided share stays missing.
Observation observation_from_row(const support::Row& row) {
  Observation o;
  o.observation_id = optional_integer(row["observation_id"]).value_or(0);
  o.page_id = optional_integer(row["page_id"]).value_or(0);
  o.table_index = optional_integer(row["table_index"]).value_or(0);
  o.row_index = optional_integer(row["row_index"]).value_or(0);
  o.url = support::value_text(row["url"]);
  o.page_kind = stored_page_kind(support::value_text(row["page_kind"]));
  o.election_type = support::value_text(row["election_type"]);
  o.jurisdiction = support::value_text(row["jurisdiction"]);
  o.section = support::value_text(row["section"]);
  o.row_kind = stored_row_kind(support::value_text(row["row_kind"]));
  o.institute = optional_text(row["institute"]);
  o.client = optional_text(row["client"]);
  o.publication_date = optional_text(row["publication_date"]);
  o.fieldwork_text = optional_text(row["fieldwork_text"]);
  o.fieldwork_start = optional_text(row["fieldwork_start"]);
  o.fieldwork_end = optional_text(row["fieldwork_end"]);
  o.method = optional_text(row["method"]);
  o.sample_size = optional_integer(row["sample_size"]);
  o.undecided_percent = optional_real(row["undecided_percent"]);
  o.raw_meta_json = support::value_text(row["raw_meta_json"]);
  return o;
}

PartyValue value_from_row(const support::Row& row) {
  const auto percent = optional_real(row["percent"]);
  if (!percent) {
    throw std::runtime_error("previous database holds a party value without a percent");
  }
  return {optional_integer(row["observation_id"]).value_or(0), support::value_text(row["party"]), *percent,
          support::value_text(row["raw_value"])};
}


// Sorting makes the signature independent of row order: (SPD 15, CDU 30.00004) and (CDU 30, SPD
// 15) both give (CDU 30, SPD 15). A party listed twice stays in twice.
ValueSignature value_signature(const std::vector<PartyValue>& values) {
  ValueSignature signature;
  signature.reserve(values.size());
  for (const PartyValue& value : values) {
    signature.emplace_back(value.party, round_decimal(value.percent, SIGNATURE_DECIMALS));
  }
  std::sort(signature.begin(), signature.end());
  return signature;
}

// Section, fieldwork, method and sample size are left out, so rows that differ only there share an
// identity. The members are filled by position, and several are strings, so a swapped pair would
// still compile.
ObservationIdentity observation_identity(const Observation& observation) {
  return {observation.url,
          observation.election_type,
          observation.jurisdiction,
          observation.row_kind,
          observation.publication_date,
          observation.institute.value_or(""),
          observation.client.value_or("")};
}

ObservationSignature observation_signature(const Observation& observation,
                                           const std::vector<PartyValue>& values) {
  return {observation_identity(observation), value_signature(values)};
}

namespace {

// The value rows of each observation, by id, pointing into the run's list.
using ValueRowsById = std::unordered_map<std::int64_t, std::vector<const PartyValue*>>;

// The pointers hold only while the list is neither resized nor moved from. first_of_duplicates
// drops this map before kept_records moves anything.
ValueRowsById value_rows_by_observation(const std::vector<PartyValue>& values) {
  ValueRowsById grouped;
  for (const PartyValue& value : values) grouped[value.observation_id].push_back(&value);
  return grouped;
}

// Gives the same signature as the overload for a list, without copying the rows into groups.
// Observations without rows get an empty signature and can still be duplicates of each other.
ValueSignature value_signature(const ValueRowsById& grouped, std::int64_t observation_id) {
  ValueSignature signature;
  const auto found = grouped.find(observation_id);
  if (found == grouped.end()) return signature;
  signature.reserve(found->second.size());
  for (const PartyValue* value : found->second) {
    signature.emplace_back(value->party, round_decimal(value->percent, SIGNATURE_DECIMALS));
  }
  std::sort(signature.begin(), signature.end());
  return signature;
}

// Which observations are the first of their duplicates, and the ids of those.
std::vector<bool> first_of_duplicates(const std::vector<Observation>& observations,
                                      const std::vector<PartyValue>& values,
                                      std::unordered_set<std::int64_t>& kept_ids) {
  const ValueRowsById grouped = value_rows_by_observation(values);
  std::set<DuplicateKey> seen;
  std::vector<bool> first(observations.size(), false);
  for (std::size_t i = 0; i < observations.size(); ++i) {
    const Observation& observation = observations[i];
    DuplicateKey key{observation_identity(observation), value_signature(grouped, observation.observation_id)};
    // Two rows that differ only in the client now have equal keys, and the earlier one in the list
    // wins.
    key.identity.client.clear();
    if (seen.insert(std::move(key)).second) {
      // Value rows are later picked by this id alone, which relies on ids being unique within the
      // list.
      kept_ids.insert(observation.observation_id);
      first[i] = true;
    }
  }
  return first;
}

// The kept records, copied out of the lists or, from lists the caller gives up, moved.
template <bool MOVE, typename Observations, typename Values>
ObservationSet kept_records(Observations& observations, Values& values) {
  // decltype(auto) keeps the reference kind, so push_back moves from an rvalue or copies from a
  // const reference. Plain auto would return a new record by value.
  const auto take = [](auto& record) -> decltype(auto) {
    if constexpr (MOVE) {
      return std::move(record);
    } else {
      return std::as_const(record);
    }
  };
  std::unordered_set<std::int64_t> kept_ids;
  // All keys must be built before the first record is moved, because they read texts that a
  // moved-from record no longer reliably holds.
  const std::vector<bool> first = first_of_duplicates(observations, values, kept_ids);
  ObservationSet kept;
  kept.observations.reserve(kept_ids.size());
  for (std::size_t i = 0; i < observations.size(); ++i) {
    if (first[i]) kept.observations.push_back(take(observations[i]));
  }
  std::size_t kept_values = 0;
  for (const PartyValue& value : values) kept_values += kept_ids.contains(value.observation_id) ? 1 : 0;
  kept.values.reserve(kept_values);
  for (auto& value : values) {
    // Rows keep their relative order. A row whose id belongs to no kept observation is dropped.
    if (kept_ids.contains(value.observation_id)) kept.values.push_back(take(value));
  }
  return kept;
}

}  // namespace

ObservationSet deduplicate_observations(const std::vector<Observation>& observations,
                                        const std::vector<PartyValue>& values) {
  return kept_records<false>(observations, values);
}

ObservationSet deduplicate_observations(ObservationSet records) {
  return kept_records<true>(records.observations, records.values);
}

ObservationSet merge_previous_database(const std::vector<Observation>& observations,
                                       const std::vector<PartyValue>& values,
                                       const std::filesystem::path& database, std::string_view site_domain) {
  return merge_previous_database(ObservationSet{observations, values}, database, site_domain);
}

ObservationSet merge_previous_database(ObservationSet current, const std::filesystem::path& database,
                                       std::string_view site_domain) {
  ObservationSet merged = std::move(current);
  // Without a file there is nothing to archive, and opening a database for reading is avoided.
  if (!std::filesystem::exists(database)) {
    return merged;
  }
  const ValuesById current_values = group_by_observation(merged.values);
  std::set<ObservationSignature> known_signatures;
  std::set<ObservationIdentity> current_identities;
  std::int64_t next_id = 1;
  for (const Observation& observation : merged.observations) {
    known_signatures.insert(
        observation_signature(observation, values_of(current_values, observation.observation_id)));
    current_identities.insert(observation_identity(observation));
    // Ends one above the highest current id: 3, 7 and 5 give 8. An empty run starts at 1.
    next_id = std::max(next_id, observation.observation_id + 1);
  }

  const PreviousData previous = read_previous(database);
  const std::string reason = archive_reason(site_domain);
  for (const Observation& old : previous.observations) {
    // The values are not compared here: if a poll was stored with 30 percent and now shows 31, the
    // old version is not archived beside the new one.
    if (current_identities.contains(observation_identity(old))) {
      continue;  // found again: the current values win
    }
    const std::vector<PartyValue>& old_values = values_of(previous.values, old.observation_id);
    // Current identities were skipped above, so this drops repeats within the previous database.
    // Two old observations with one identity but different values are both kept.
    if (!known_signatures.insert(observation_signature(old, old_values)).second) {
      continue;
    }
    Observation archived = old;
    archived.observation_id = next_id++;
    archived.raw_meta_json = archived_meta(old.raw_meta_json, reason);
    merged.observations.push_back(std::move(archived));
    for (const PartyValue& value : old_values) {
      // The rows take the new id, since the old one may already belong to another observation of
      // this run.
      merged.values.push_back({merged.observations.back().observation_id, value.party, value.percent,
                               value.raw_value});
    }
  }
  return merged;
}

}  // namespace stimmwaage::scrape
