#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace stimmwaage::scrape {

// Shares by party in a fixed order; the order decides ties, so this is deliberately no map.
using PartyShares = std::vector<std::pair<std::string, double>>;
using PartySeats = std::vector<std::pair<std::string, std::int64_t>>;

// Highest averages with the divisors 0.5, 1.5, 2.5, ...; every party of the votes appears in
// the result, in the same order. Empty for no parties or no seats.
PartySeats allocate_sainte_lague(const PartyShares& votes, std::int64_t seats);

}  // namespace stimmwaage::scrape
