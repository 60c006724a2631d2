/*
 * Finds the seat count by exact match on scope and jurisdiction; any pair without an entry gets
 * the default.
 */
#include "scrape/parliament_seats.hpp"

namespace stimmwaage::scrape {

std::int64_t parliament_seats(std::string_view scope, std::string_view jurisdiction) {
  for (const ScopeSeats& entry : SEATS_BY_SCOPE) {
    if (entry.scope == scope && entry.jurisdiction == jurisdiction) {
      return entry.seats;
    }
  }
  return DEFAULT_PARLIAMENT_SEATS;
}

}  // namespace stimmwaage::scrape
