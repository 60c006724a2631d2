#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace stimmwaage::scrape {

// A common name for a set of parties; the order of the parties does not matter.
struct CommonCoalition {
  std::array<std::string_view, 3> parties;
  std::size_t party_count;
  std::string_view name;
};

inline constexpr std::array<CommonCoalition, 21> COMMON_COALITIONS = {{
    {{"CDU/CSU", "SPD"}, 2, "Union-SPD"},
    {{"CDU", "SPD"}, 2, "CDU-SPD"},
    {{"CSU", "SPD"}, 2, "CSU-SPD"},
    {{"CDU/CSU", "GRUENE"}, 2, "Union-Gruene"},
    {{"CDU", "GRUENE"}, 2, "CDU-Gruene"},
    {{"CSU", "GRUENE"}, 2, "CSU-Gruene"},
    {{"CDU/CSU", "FDP"}, 2, "Union-FDP"},
    {{"CDU", "FDP"}, 2, "CDU-FDP"},
    {{"CSU", "FDP"}, 2, "CSU-FDP"},
    {{"SPD", "GRUENE"}, 2, "SPD-Gruene"},
    {{"SPD", "GRUENE", "FDP"}, 3, "Ampel"},
    {{"SPD", "GRUENE", "LINKE"}, 3, "Rot-Gruen-Rot"},
    {{"CDU/CSU", "GRUENE", "FDP"}, 3, "Jamaika"},
    {{"CDU", "GRUENE", "FDP"}, 3, "Jamaika/CDU"},
    {{"CSU", "GRUENE", "FDP"}, 3, "Jamaika/CSU"},
    {{"CDU/CSU", "SPD", "GRUENE"}, 3, "Kenia"},
    {{"CDU", "SPD", "GRUENE"}, 3, "Kenia/CDU"},
    {{"CSU", "SPD", "GRUENE"}, 3, "Kenia/CSU"},
    {{"CDU/CSU", "SPD", "FDP"}, 3, "Deutschland"},
    {{"CDU", "SPD", "FDP"}, 3, "Deutschland/CDU"},
    {{"CSU", "SPD", "FDP"}, 3, "Deutschland/CSU"},
}};

// The name of exactly this set of distinct party codes, when it has one.
std::optional<std::string_view> common_coalition_name(std::span<const std::string_view> parties);

}  // namespace stimmwaage::scrape
