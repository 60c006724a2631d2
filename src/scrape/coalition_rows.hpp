#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/records.hpp"
#include "scrape/sainte_lague.hpp"

namespace stimmwaage::scrape {

inline constexpr std::string_view SEAT_MODEL =
    "Sainte-Lague; Bundestag/Landtag with simplified 5%-threshold except SSW; Europawahl without "
    "threshold; no constituencies/overhang/minority exceptions";

// Combinations are formed among at most this many candidates of an observation, those with
// the largest shares: a real poll names at most about sixteen parties, while a cell listing
// thousands of labelled figures would otherwise ask for more combinations than memory holds.
inline constexpr std::size_t MAX_COALITION_CANDIDATES = 16;

// The coalition rows of a run, computed as they are handed out rather than kept: every two- to
// five-party combination of every observation with shares, observation by observation in the
// order of their first value row, then size by size. Holds only each observation's candidates.
class CoalitionRows final : public CoalitionSource {
 public:
  // Writes one line per observation whose candidates were cut to MAX_COALITION_CANDIDATES to
  // the warnings stream, when there is one.
  CoalitionRows(const std::vector<Observation>& observations, const std::vector<PartyValue>& values,
                std::ostream* warnings = nullptr);
  ~CoalitionRows() override;
  CoalitionRows(const CoalitionRows&) = delete;
  CoalitionRows& operator=(const CoalitionRows&) = delete;

  std::size_t size() const override { return row_count_; }
  void for_each_block(const BlockVisitor& visit) const override;
  void take_each_block(const BlockTaker& take) const override;

 private:
  struct Modelled;
  std::vector<PartyShares> shares_;  // the party codes that the candidates point into
  std::vector<Modelled> modelled_;
  std::size_t row_count_ = 0;
};

// The same rows as one list.
std::vector<CoalitionRow> coalition_rows(const std::vector<Observation>& observations,
                                         const std::vector<PartyValue>& values,
                                         std::ostream* warnings = nullptr);

}  // namespace stimmwaage::scrape
