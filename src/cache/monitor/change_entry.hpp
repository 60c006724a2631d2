#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// One element of the change log, and what a check hands to the shell. Every entry has the
// head (time, type, title, address) and the details; the other members belong to some types
// only and are left out when absent. The JSON form has the members in this order.
struct ChangeEntry {
  std::string detected_at;
  std::string type;  // "baseline", "page_changed", "fetch_error", "new_observation", ...
  std::string title;
  std::string url;
  // A page's digests before and after ("page_changed").
  std::optional<std::string> old_hash;
  std::optional<std::string> new_hash;
  // Where a poll or coalition row belongs; each value may be missing in the data (null).
  struct Place {
    std::optional<std::string> election_type;
    std::optional<std::string> jurisdiction;
    std::optional<std::string> publication_date;
    std::optional<std::string> institute;

    bool operator==(const Place&) const = default;
  };
  std::optional<Place> place;
  std::string details;
  // Party -> percent objects of the poll before and after, as the snapshot holds them.
  std::optional<support::Json> old_values;
  std::optional<support::Json> new_values;

  bool operator==(const ChangeEntry&) const = default;
};

using ChangeEntries = std::vector<ChangeEntry>;

support::Json to_json(const ChangeEntry& entry);
support::Json to_json(const ChangeEntries& entries);

// An entry as a stored log holds it; members that are missing or of another kind read as
// empty (texts) or absent.
ChangeEntry change_entry_from_json(const support::Json& entry);

}  // namespace stimmwaage::cache
