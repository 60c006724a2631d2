#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/records.hpp"
#include "support/table.hpp"

namespace stimmwaage::scrape {

// The table that a stable sort by election type, jurisdiction and date would end in, keeping
// the last row of each group; found in one pass that holds only the latest row of each group.
// The rows are added in the order of the coalition rows; the observations outlive this.
class LatestCommonCoalitions {
 public:
  explicit LatestCommonCoalitions(const std::vector<Observation>& observations);
  void add(const CoalitionRow& row);
  support::Table table() const;

 private:
  // The latest row so far of one election type, jurisdiction and coalition name.
  struct Latest {
    CoalitionRow row;
    const Observation* observation;
    std::size_t position;  // in the order of the coalition rows
  };

  const std::vector<Observation>& observations_;
  std::unordered_map<std::int64_t, const Observation*> by_id_;
  bool any_named_ = false;
  std::size_t position_ = 0;
  // Election type, jurisdiction and coalition name; looked up by views, so that a row's name is
  // copied only when its group is new.
  using Key = std::tuple<std::string_view, std::string_view, std::string>;
  using KeyView = std::tuple<std::string_view, std::string_view, std::string_view>;
  struct KeyLess {
    using is_transparent = void;
    static KeyView view(const Key& key) { return {std::get<0>(key), std::get<1>(key), std::get<2>(key)}; }
    static const KeyView& view(const KeyView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
  };
  std::map<Key, Latest, KeyLess> latest_;
};

// The latest poll of each named coalition per election type and jurisdiction, with the
// observation's scope columns appended. Empty (no columns) when nothing qualifies.
support::Table latest_common_coalitions(const std::vector<Observation>& observations,
                                        const CoalitionSource& coalitions);
support::Table latest_common_coalitions(const std::vector<Observation>& observations,
                                        const std::vector<CoalitionRow>& coalitions);

}  // namespace stimmwaage::scrape
