#pragma once

namespace stimmwaage::scrape {

// Rounds to the given number of decimal places the way the stored double reads: the correctly
// rounded decimal of its exact binary value, half to even only on exactly representable ties
// (so 2.675, stored just below, gives 2.67). Non-finite values come back unchanged.
double round_decimal(double value, int places);

}  // namespace stimmwaage::scrape
