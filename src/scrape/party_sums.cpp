#include "scrape/party_sums.hpp"

#include <algorithm>

namespace stimmwaage::scrape {

std::vector<PartySum> sum_readings(const std::vector<ValueReading>& readings) {
  std::vector<PartySum> sums;
  for (const ValueReading& reading : readings) {
    auto known = std::find_if(sums.begin(), sums.end(),
                              [&](const PartySum& sum) { return sum.party == reading.party; });
    if (known == sums.end()) {
      sums.push_back({reading.party, reading.percent, {reading.raw}});
    } else {
      known->percent += reading.percent;
      known->raw_texts.push_back(reading.raw);
    }
  }
  return sums;
}

void append_party_values(std::int64_t observation_id, const std::vector<PartySum>& sums,
                         std::vector<PartyValue>& values) {
  for (const PartySum& sum : sums) {
    std::string raw_value;
    for (std::size_t i = 0; i < sum.raw_texts.size(); ++i) {
      if (i > 0) raw_value += " | ";
      raw_value += sum.raw_texts[i];
    }
    values.push_back({observation_id, sum.party, sum.percent, std::move(raw_value)});
  }
}

}  // namespace stimmwaage::scrape
