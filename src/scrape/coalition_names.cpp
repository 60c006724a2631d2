/*
 * Finds a party set's name by scanning the constant table for an entry of equal size.
 */
#include "scrape/coalition_names.hpp"

#include <algorithm>
#include <tuple>

namespace stimmwaage::scrape {

std::optional<std::string_view> common_coalition_name(std::span<const std::string_view> parties) {
  if (parties.size() > std::tuple_size_v<decltype(CommonCoalition::parties)>) {
    return std::nullopt;
  }
  for (const CommonCoalition& entry : COMMON_COALITIONS) {
    if (entry.party_count != parties.size()) {
      continue;
    }
    // One direction is enough: the counts are equal and an entry's parties are distinct, so once
    // each is found, parties has no room for another.
    const bool same = std::all_of(
        entry.parties.begin(), entry.parties.begin() + entry.party_count, [&](std::string_view party) {
          return std::find(parties.begin(), parties.end(), party) != parties.end();
        });
    if (same) {
      return entry.name;
    }
  }
  return std::nullopt;
}

}  // namespace stimmwaage::scrape
