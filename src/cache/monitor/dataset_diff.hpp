#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cache/monitor/change_entry.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// More data changes than this are put behind one summary entry.
inline constexpr std::size_t MAX_LISTED_DATA_CHANGES = 120;
// A value change entry lists at most this many party differences.
inline constexpr std::size_t MAX_LISTED_VALUE_DIFFERENCES = 12;

// The data-change entries between two snapshots (either may be null or empty), stamped with
// the check's time: new records, records whose contents changed under a known key, and
// coalitions whose majority flipped. Beyond 120 entries a summary entry stands first.
ChangeEntries diff_dataset_snapshots(const support::Json& old_snapshot, const support::Json& new_snapshot,
                                     std::string_view detected_at);

// "AfD 20%, CDU/CSU 30%, SPD 16%": parties by code, percents with up to six digits.
std::string values_summary(const support::Json& values);

// "SPD: 16.0 -> 17.0", "BSW: - -> 4.0", "FDP: 4.5 -> -" for every party whose value differs.
std::vector<std::string> diff_values(const support::Json& old_values, const support::Json& new_values);

}  // namespace stimmwaage::cache
