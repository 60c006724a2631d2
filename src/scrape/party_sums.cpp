/*
 * Merges readings that share a party code, then turns each sum into a value of one observation.
 * Because sum_readings leaves one entry per code, appending its result once per observation
 * repeats no pair of observation and party, which is the primary key of poll_values.
 */
#include "scrape/party_sums.hpp"

#include <algorithm>
#include <unordered_map>

namespace stimmwaage::scrape {

std::vector<PartySum> sum_readings(const std::vector<ValueReading>& readings) {
  std::vector<PartySum> sums;
  // Where each party's sum stands; a row of a few parties finds them faster by a scan, a
  // Sonstige cell of thousands of small parties needs the index.
  constexpr std::size_t SCANNED = 16;
  std::unordered_map<std::string, std::size_t> position;
  const auto find = [&](const std::string& party) -> PartySum* {
    if (sums.size() <= SCANNED) {
      const auto known = std::find_if(sums.begin(), sums.end(), [&](const PartySum& sum) { return sum.party == party; });
      return known == sums.end() ? nullptr : &*known;
    }
    // An empty index means it isn't built yet: the first lookup with 17 sums fills it. It holds
    // positions rather than pointers, since push_back may move the elements.
    if (position.empty()) {
      for (std::size_t index = 0; index < sums.size(); ++index) position.emplace(sums[index].party, index);
    }
    const auto known = position.find(party);
    return known == position.end() ? nullptr : &sums[known->second];
  };
  for (const ValueReading& reading : readings) {
    if (PartySum* known = find(reading.party)) {
      known->percent += reading.percent;
      known->raw_texts.push_back(reading.raw);
      continue;
    }
    sums.push_back({reading.party, reading.percent, {reading.raw}});
    // Once built, the index must learn each new party, or a later reading of it would start a
    // second sum.
    if (!position.empty()) position.emplace(reading.party, sums.size() - 1);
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
