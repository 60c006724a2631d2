#include "scrape/sainte_lague.hpp"

namespace stimmwaage::scrape {

PartySeats allocate_sainte_lague(const PartyShares& votes, std::int64_t seats) {
  PartySeats allocation;
  if (votes.empty() || seats <= 0) {
    return allocation;
  }
  allocation.reserve(votes.size());
  for (const auto& [party, share] : votes) {
    allocation.emplace_back(party, 0);
  }
  for (std::int64_t seat = 0; seat < seats; ++seat) {
    std::size_t best = 0;
    double best_quotient = votes[0].second / (static_cast<double>(allocation[0].second) + 0.5);
    for (std::size_t i = 1; i < votes.size(); ++i) {
      const double quotient = votes[i].second / (static_cast<double>(allocation[i].second) + 0.5);
      // Strictly greater, so that on equal quotients the earlier party keeps the seat.
      if (quotient > best_quotient) {
        best = i;
        best_quotient = quotient;
      }
    }
    ++allocation[best].second;
  }
  return allocation;
}

}  // namespace stimmwaage::scrape
