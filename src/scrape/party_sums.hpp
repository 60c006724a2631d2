#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scrape/party_cells.hpp"
#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// The readings of one party within one row or column, added up.
struct PartySum {
  std::string party;
  double percent = 0.0;
  std::vector<std::string> raw_texts;  // in reading order
};

// One sum per party code, in the order in which the codes were first read.
std::vector<PartySum> sum_readings(const std::vector<ValueReading>& readings);

// One value per sum, its raw texts joined by " | ".
void append_party_values(std::int64_t observation_id, const std::vector<PartySum>& sums,
                         std::vector<PartyValue>& values);

}  // namespace stimmwaage::scrape
