#include "scrape/seat_threshold.hpp"

namespace stimmwaage::scrape {

double threshold_for_party(std::string_view election_type, std::string_view jurisdiction,
                           std::string_view party) {
  if (election_type == "europawahl") {
    return 0.0;
  }
  // The Danish minority party is exempt in its own state and in federal elections.
  if (party == "SSW" && (jurisdiction == "Schleswig-Holstein" || election_type == "bundestag")) {
    return 0.0;
  }
  return 5.0;
}

}  // namespace stimmwaage::scrape
