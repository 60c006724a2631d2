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
  // Each party's next quotient; only the winner's changes from one seat to the next.
  auto quotient = [&](std::size_t i) { return votes[i].second / (static_cast<double>(allocation[i].second) + 0.5); };
  std::vector<double> quotients(votes.size());
  for (std::size_t i = 0; i < votes.size(); ++i) quotients[i] = quotient(i);
  for (std::int64_t seat = 0; seat < seats; ++seat) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < quotients.size(); ++i) {
      // Strictly greater, so that on equal quotients the earlier party keeps the seat.
      if (quotients[i] > quotients[best]) best = i;
    }
    ++allocation[best].second;
    quotients[best] = quotient(best);
  }
  return allocation;
}

}  // namespace stimmwaage::scrape
