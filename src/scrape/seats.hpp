#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// Seats of the modelled parliament. The scope is "bundestag_laender" for the federal polls by
// state (the state's seats in the Bundestag) and the election type otherwise.
struct ScopeSeats {
  std::string_view scope;
  std::string_view jurisdiction;
  std::int64_t seats;
};

inline constexpr std::array<ScopeSeats, 34> SEATS_BY_SCOPE = {{
    {"bundestag", "Deutschland", 630},
    {"europawahl", "Deutschland", 96},
    {"bundestag_laender", "Baden-Wuerttemberg", 76},
    {"bundestag_laender", "Bayern", 117},
    {"bundestag_laender", "Berlin", 29},
    {"bundestag_laender", "Brandenburg", 25},
    {"bundestag_laender", "Bremen", 10},
    {"bundestag_laender", "Hamburg", 16},
    {"bundestag_laender", "Hessen", 45},
    {"bundestag_laender", "Mecklenburg-Vorpommern", 16},
    {"bundestag_laender", "Niedersachsen", 73},
    {"bundestag_laender", "Nordrhein-Westfalen", 128},
    {"bundestag_laender", "Rheinland-Pfalz", 30},
    {"bundestag_laender", "Saarland", 10},
    {"bundestag_laender", "Sachsen", 46},
    {"bundestag_laender", "Sachsen-Anhalt", 24},
    {"bundestag_laender", "Schleswig-Holstein", 22},
    {"bundestag_laender", "Thueringen", 20},
    {"landtag", "Baden-Wuerttemberg", 120},
    {"landtag", "Bayern", 180},
    {"landtag", "Berlin", 130},
    {"landtag", "Brandenburg", 88},
    {"landtag", "Bremen", 87},
    {"landtag", "Hamburg", 121},
    {"landtag", "Hessen", 110},
    {"landtag", "Mecklenburg-Vorpommern", 71},
    {"landtag", "Niedersachsen", 135},
    {"landtag", "Nordrhein-Westfalen", 195},
    {"landtag", "Rheinland-Pfalz", 101},
    {"landtag", "Saarland", 51},
    {"landtag", "Sachsen", 120},
    {"landtag", "Sachsen-Anhalt", 83},
    {"landtag", "Schleswig-Holstein", 69},
    {"landtag", "Thueringen", 88},
}};

// A scope and jurisdiction outside the table are modelled with this many seats.
inline constexpr std::int64_t DEFAULT_PARLIAMENT_SEATS = 100;

std::int64_t parliament_seats(std::string_view scope, std::string_view jurisdiction);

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

inline constexpr std::string_view SEAT_MODEL =
    "Sainte-Lague; Bundestag/Landtag with simplified 5%-threshold except SSW; Europawahl without "
    "threshold; no constituencies/overhang/minority exceptions";

// The share in percent that a party needs for seats; a share equal to it passes.
double threshold_for_party(std::string_view election_type, std::string_view jurisdiction,
                           std::string_view party);

// Shares by party in a fixed order; the order decides ties, so this is deliberately no map.
using PartyShares = std::vector<std::pair<std::string, double>>;
using PartySeats = std::vector<std::pair<std::string, std::int64_t>>;

// Highest averages with the divisors 0.5, 1.5, 2.5, ...; every party of the votes appears in
// the result, in the same order. Empty for no parties or no seats.
PartySeats allocate_sainte_lague(const PartyShares& votes, std::int64_t seats);

// Combinations are formed among at most this many candidates of an observation, those with
// the largest shares: a real poll names at most about sixteen parties, while a cell listing
// thousands of labelled figures would otherwise ask for more combinations than memory holds.
inline constexpr std::size_t MAX_COALITION_CANDIDATES = 16;

// The coalition rows of a run, computed as they are handed out rather than kept: every two- to
// five-party combination of every observation with shares, observation by observation in the
// order of their first value row, then size by size. Holds only each observation's candidates.
class CoalitionRows final : public CoalitionSource {
 public:
  // Writes one line per observation whose candidates were cut to MAX_COALITION_CANDIDATES to
  // the warnings stream, when there is one.
  CoalitionRows(const std::vector<Observation>& observations, const std::vector<PartyValue>& values,
                std::ostream* warnings = nullptr);
  ~CoalitionRows() override;
  CoalitionRows(const CoalitionRows&) = delete;
  CoalitionRows& operator=(const CoalitionRows&) = delete;

  std::size_t size() const override { return row_count_; }
  void for_each_block(const BlockVisitor& visit) const override;

 private:
  struct Modelled;
  std::vector<PartyShares> shares_;  // the party codes that the candidates point into
  std::vector<Modelled> modelled_;
  std::size_t row_count_ = 0;
};

// The same rows as one list.
std::vector<CoalitionRow> coalition_rows(const std::vector<Observation>& observations,
                                         const std::vector<PartyValue>& values,
                                         std::ostream* warnings = nullptr);

}  // namespace stimmwaage::scrape
