#include "scrape/sainte_lague.hpp"

#include <cmath>

namespace stimmwaage::scrape {
namespace {

double quotient(double share, std::int64_t seats) { return share / (static_cast<double>(seats) + 0.5); }

// The seats the highest averages give each party before the last few rounds. Whatever the
// bound, the quotients above it come first in the order the seats are handed out in (each
// party's quotients only fall), so when there are no more of them than seats, every party can
// start with its count of them. A bound of the total over seats less parties leaves at most
// about one seat per party to hand out one by one. Nothing for a start when the shares give
// no such bound.
void give_sure_seats(const PartyShares& votes, std::int64_t seats, PartySeats& allocation) {
  const auto parties = static_cast<std::int64_t>(votes.size());
  double total = 0.0;
  for (const auto& [party, share] : votes) total += share;
  if (seats <= parties || !(total > 0.0) || !std::isfinite(total)) return;
  const double bound = total / static_cast<double>(seats - parties);
  if (!(bound > 0.0) || !std::isfinite(bound)) return;
  std::int64_t given = 0;
  std::vector<std::int64_t> start(votes.size(), 0);
  for (std::size_t i = 0; i < votes.size(); ++i) {
    const double share = votes[i].second;
    if (!(share > 0.0) || !std::isfinite(share)) continue;
    // An estimate, then the exact count by the same quotients the rounds compare.
    const double estimate = std::floor(share / bound);
    std::int64_t count = estimate < static_cast<double>(seats) ? static_cast<std::int64_t>(estimate) : seats;
    while (count > 0 && !(quotient(share, count - 1) > bound)) --count;
    while (count < seats && quotient(share, count) > bound) ++count;
    start[i] = count;
    given += count;
  }
  if (given > seats) return;
  for (std::size_t i = 0; i < votes.size(); ++i) allocation[i].second = start[i];
}

}  // namespace

PartySeats allocate_sainte_lague(const PartyShares& votes, std::int64_t seats) {
  PartySeats allocation;
  if (votes.empty() || seats <= 0) {
    return allocation;
  }
  allocation.reserve(votes.size());
  for (const auto& [party, share] : votes) {
    allocation.emplace_back(party, 0);
  }
  give_sure_seats(votes, seats, allocation);
  std::int64_t given = 0;
  for (const auto& [party, count] : allocation) given += count;
  // Each party's next quotient; only the winner's changes from one seat to the next.
  std::vector<double> quotients(votes.size());
  for (std::size_t i = 0; i < votes.size(); ++i) quotients[i] = quotient(votes[i].second, allocation[i].second);
  for (std::int64_t seat = given; seat < seats; ++seat) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < quotients.size(); ++i) {
      // Strictly greater, so that on equal quotients the earlier party keeps the seat.
      if (quotients[i] > quotients[best]) best = i;
    }
    ++allocation[best].second;
    quotients[best] = quotient(votes[best].second, allocation[best].second);
  }
  return allocation;
}

}  // namespace stimmwaage::scrape
