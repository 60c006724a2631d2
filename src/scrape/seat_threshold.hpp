#pragma once

#include <string_view>

namespace stimmwaage::scrape {

// The share in percent that a party needs for seats; a share equal to it passes.
double threshold_for_party(std::string_view election_type, std::string_view jurisdiction,
                           std::string_view party);

}  // namespace stimmwaage::scrape
