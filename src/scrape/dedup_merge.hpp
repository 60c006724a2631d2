#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scrape/records.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::scrape {

// The run's observations with their value rows.
struct ObservationSet {
  std::vector<Observation> observations;
  std::vector<PartyValue> values;
};

// (party code, percent rounded to 4 places), sorted by code, then by the rounded percent.
using ValueSignature = std::vector<std::pair<std::string, double>>;

// Where and what was observed, without the values. Missing institute and client count as the
// empty text; a missing publication date stays missing (and equals another missing one).
struct ObservationIdentity {
  std::string url;
  std::string election_type;
  std::string jurisdiction;
  RowKind row_kind = RowKind::poll;
  std::optional<std::string> publication_date;
  std::string institute;
  std::string client;
  auto operator<=>(const ObservationIdentity&) const = default;
};

struct ObservationSignature {
  ObservationIdentity identity;
  ValueSignature values;
  auto operator<=>(const ObservationSignature&) const = default;
};

ValueSignature value_signature(const std::vector<PartyValue>& values);
ObservationIdentity observation_identity(const Observation& observation);
ObservationSignature observation_signature(const Observation& observation,
                                           const std::vector<PartyValue>& values);

// Keeps the first of each group of observations with the same address, scope, date, institute
// and values (the client does not count), and the value rows of the kept ones. Ids stay.
ObservationSet deduplicate_observations(const std::vector<Observation>& observations,
                                        const std::vector<PartyValue>& values);
// The same, the kept records moved out of the given ones rather than copied.
ObservationSet deduplicate_observations(ObservationSet records);

// One row of the previous database's poll_observations or poll_values table (all columns of
// the record selected) as the record; throws when a number column holds text.
Observation observation_from_row(const support::Row& row);
PartyValue value_from_row(const support::Row& row);

// Appends the observations of the previous database that this run did not find again, under
// fresh ids above the current ones and marked as archived in their raw_meta_json (whose reason
// names the site's domain). Without a previous database file (the run's own database, before
// it is replaced) the lists come back unchanged.
ObservationSet merge_previous_database(const std::vector<Observation>& observations,
                                       const std::vector<PartyValue>& values,
                                       const std::filesystem::path& database, std::string_view site_domain);
// The same, the current records moved into the result.
ObservationSet merge_previous_database(ObservationSet current, const std::filesystem::path& database,
                                       std::string_view site_domain);

}  // namespace stimmwaage::scrape
