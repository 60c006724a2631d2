#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cache/export/canonical_names.hpp"
#include "cache/export/directory_entries.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

using CanonicalName = std::function<std::string(std::optional<std::string_view>)>;

// The spellings that were merged into each canonical name, for the names whose spelling differs
// from the canonical one, most observed first. Election results are left out.
support::Json build_name_similarity_groups(const support::Json& records, std::string_view field,
                                           const CanonicalName& canonical, std::string_view label);

// One row per canonical institute (or client) over the observation records, most observed first,
// with the raw spellings, the shares of the clients (or institutes) and the shipped directory data.
support::Json build_institute_directory(const support::Json& records);
support::Json build_client_directory(const support::Json& records);

}  // namespace stimmwaage::cache
