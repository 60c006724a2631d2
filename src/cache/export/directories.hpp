#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/export/canonical_names.hpp"
#include "cache/export/directory_entries.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

using CanonicalName = std::function<std::string(std::optional<std::string_view>)>;

// What the directories read of an observation, as the database stores it (no value for null).
struct ObservationNames {
  std::string row_kind;
  std::optional<std::string> institute;
  std::optional<std::string> client;
  std::optional<std::string> publication_date;
};

// The spellings of one field (institute or client) that were merged into each canonical name,
// for the names whose spelling differs from the canonical one, most observed first. Election
// results are left out.
support::Json build_name_similarity_groups(const std::vector<ObservationNames>& records,
                                           std::optional<std::string> ObservationNames::*field,
                                           const CanonicalName& canonical, std::string_view label);

// One row per canonical institute (or client) over the observation records, most observed first,
// with the raw spellings, the shares of the clients (or institutes) and the shipped directory data.
support::Json build_institute_directory(const std::vector<ObservationNames>& records);
support::Json build_client_directory(const std::vector<ObservationNames>& records);

}  // namespace stimmwaage::cache
