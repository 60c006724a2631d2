#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/patterns.hpp"

namespace stimmwaage::scrape {

// The party codes whose heading starts the block of party columns of a poll table. Other
// codes (WASG, PARTEI, ...) are read like parties only once the block has started.
inline constexpr std::array<std::string_view, 18> PARTY_HEADERS = {
    "FW",  "AfD", "BIW", "BSW", "CDU",  "CSU",   "DVU",    "FDP",      "NPD",
    "REP", "SPD", "SSW", "OEDP", "LINKE", "GRUENE", "PIRATEN", "SONSTIGE", "CDU/CSU"};

// A party label of two or more letters (shortest first), then a figure with an optional "%";
// groups "label" and "num".
const support::Pattern& labelled_party_value_pattern();

bool is_party_header(std::string_view heading);

struct ColumnSplit {
  std::vector<std::string> meta_columns;
  std::vector<std::string> party_columns;
};

// Everything from the first party heading on is a party column; empty and "Unnamed" names are
// dropped from both lists then. Without any party heading every name is a metadata name.
ColumnSplit split_meta_and_party_columns(const std::vector<std::string>& names);

// One figure read from a party cell, with the piece of the cell it came from.
struct ValueReading {
  std::string party;
  double percent = 0.0;
  std::string raw;
};

// The readings of one cell: one figure under the fallback party, or, in a cell of the other
// parties, possibly several small parties with their own figures.
std::vector<ValueReading> parse_labelled_party_values(std::string_view cell,
                                                      std::string_view fallback_party);

}  // namespace stimmwaage::scrape
