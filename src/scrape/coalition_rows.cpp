#include "scrape/coalition_rows.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <unordered_map>

#include "scrape/coalition_names.hpp"
#include "scrape/decimal_rounding.hpp"
#include "scrape/parliament_seats.hpp"
#include "scrape/seat_threshold.hpp"

namespace stimmwaage::scrape {
namespace {

constexpr std::size_t MIN_COALITION_SIZE = 2;
constexpr std::size_t MAX_COALITION_SIZE = 5;
constexpr double CANDIDATE_MIN_SHARE = 1.0;
constexpr int SUM_DECIMALS = 3;

bool is_counted_party(std::string_view party) {
  return !party.empty() && party != "SONSTIGE" && party != "NICHTWAEHLER_UNENTSCHLOSSEN";
}

struct ObservationShares {
  std::int64_t observation_id;
  PartyShares shares;
};

// Where each party of one observation stands in its shares. Real observations name a dozen
// parties, found fastest by a scan; a hostile one names thousands and gets an index.
class PartyIndex {
 public:
  std::optional<std::size_t> find(const PartyShares& shares, std::string_view party) {
    if (shares.size() <= SCAN_LIMIT) {
      for (std::size_t i = 0; i < shares.size(); ++i) {
        if (shares[i].first == party) return i;
      }
      return std::nullopt;
    }
    if (index_.empty()) {
      for (std::size_t i = 0; i < shares.size(); ++i) index_.try_emplace(shares[i].first, i);
    }
    auto found = index_.find(std::string(party));
    if (found == index_.end()) return std::nullopt;
    return found->second;
  }
  void added(const PartyShares& shares) {
    if (!index_.empty()) index_.try_emplace(shares.back().first, shares.size() - 1);
  }

 private:
  static constexpr std::size_t SCAN_LIMIT = 32;
  std::unordered_map<std::string, std::size_t> index_;
};

// Shares per observation in the order of their first counted value row; a party read twice
// for one observation gets the sum.
std::vector<ObservationShares> gather_shares(const std::vector<PartyValue>& values) {
  std::vector<ObservationShares> gathered;
  std::vector<PartyIndex> indexes;
  std::unordered_map<std::int64_t, std::size_t> position;
  for (const PartyValue& value : values) {
    if (!is_counted_party(value.party)) {
      continue;
    }
    auto [found, inserted] = position.try_emplace(value.observation_id, gathered.size());
    if (inserted) {
      gathered.push_back({value.observation_id, {}});
      indexes.emplace_back();
    }
    PartyShares& shares = gathered[found->second].shares;
    PartyIndex& index = indexes[found->second];
    if (const std::optional<std::size_t> party = index.find(shares, value.party)) {
      shares[*party].second += value.percent;
    } else {
      shares.emplace_back(value.party, value.percent);
      index.added(shares);
    }
  }
  return gathered;
}

// The party codes that common coalitions are made of, one bit each, so that a combination's name
// is found by its set of bits.
constexpr std::array<std::string_view, 7> NAMED_PARTIES = {"CDU/CSU", "CDU", "CSU", "SPD", "GRUENE", "FDP", "LINKE"};
using PartyBits = std::uint8_t;

PartyBits party_bit(std::string_view party) {
  for (std::size_t i = 0; i < NAMED_PARTIES.size(); ++i) {
    if (NAMED_PARTIES[i] == party) return static_cast<PartyBits>(1U << i);
  }
  return 0;
}

// COMMON_COALITIONS by the bits of their parties.
class NamesByParties {
 public:
  NamesByParties() {
    for (const CommonCoalition& entry : COMMON_COALITIONS) {
      PartyBits bits = 0;
      for (std::size_t i = 0; i < entry.party_count; ++i) bits |= party_bit(entry.parties[i]);
      names_[bits] = entry.name;
    }
  }
  std::optional<std::string_view> find(PartyBits bits) const { return names_[bits]; }

 private:
  std::array<std::optional<std::string_view>, std::size_t{1} << NAMED_PARTIES.size()> names_{};
};

const NamesByParties& names_by_parties() {
  static const NamesByParties names;
  return names;
}

struct Candidate {
  std::string_view party;
  double share;
  bool eligible;
  std::int64_t seats;
  PartyBits bit;  // 0 for a party that no common coalition has
};

// The allocation lists the eligible parties in the order of the shares, so one walk along
// both finds every party's seats.
std::vector<Candidate> candidates_of(const PartyShares& shares, const Observation& observation,
                                     const PartySeats& allocation) {
  std::vector<Candidate> candidates;
  std::size_t next_allocated = 0;
  for (const auto& [party, share] : shares) {
    std::int64_t seats = 0;
    if (next_allocated < allocation.size() && allocation[next_allocated].first == party) {
      seats = allocation[next_allocated++].second;
    }
    if (share < CANDIDATE_MIN_SHARE) {
      continue;
    }
    const bool eligible =
        share >= threshold_for_party(observation.election_type, observation.jurisdiction, party);
    candidates.push_back({party, share, eligible, seats, party_bit(party)});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.share != b.share) {
      return a.share > b.share;
    }
    return a.party < b.party;
  });
  return candidates;
}

// Fills the reused row, so that its texts keep their storage from row to row.
void fill_row(CoalitionRow& row, std::int64_t observation_id, const std::vector<Candidate>& candidates,
              const std::vector<std::size_t>& chosen, std::int64_t parliament) {
  row.observation_id = observation_id;
  row.party_count = static_cast<std::int64_t>(chosen.size());
  row.coalition.clear();
  row.seat_estimate = 0;
  PartyBits bits = 0;
  bool all_named = true;
  double percent_sum = 0.0;
  double eligible_sum = 0.0;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const Candidate& candidate = candidates[chosen[i]];
    bits |= candidate.bit;
    all_named = all_named && candidate.bit != 0;
    if (i > 0) {
      row.coalition += '+';
    }
    row.coalition += candidate.party;
    percent_sum += candidate.share;
    if (candidate.eligible) {
      eligible_sum += candidate.share;
    }
    row.seat_estimate += candidate.seats;
  }
  // The candidates are distinct parties, so the bits stand for exactly the chosen set.
  const std::optional<std::string_view> name = all_named ? names_by_parties().find(bits) : std::nullopt;
  if (!name) {
    row.coalition_name.reset();
  } else if (row.coalition_name) {
    row.coalition_name->assign(*name);
  } else {
    row.coalition_name.emplace(*name);
  }
  row.percent_sum = round_decimal(percent_sum, SUM_DECIMALS);
  // With every party eligible both are the same sum, added up in the same order.
  row.eligible_percent_sum =
      eligible_sum == percent_sum ? row.percent_sum : round_decimal(eligible_sum, SUM_DECIMALS);
  row.parliament_seats_model = parliament;
  row.majority = 2 * row.seat_estimate > parliament ? 1 : 0;
  row.seat_model = SEAT_MODEL;
}

std::size_t combination_count(std::size_t candidates) {
  std::size_t total = 0;
  std::size_t binomial = 1;  // C(candidates, size), built up size by size
  for (std::size_t size = 1; size <= std::min(MAX_COALITION_SIZE, candidates); ++size) {
    binomial = binomial * (candidates - size + 1) / size;
    if (size >= MIN_COALITION_SIZE) {
      total += binomial;
    }
  }
  return total;
}

// Rows are handed out in blocks of this many, each row's texts reused from block to block
// (also when the receiver swapped the list for one of its own).
constexpr std::size_t ROWS_PER_BLOCK = CoalitionSource::TAKEN_BLOCK_ROWS;

class RowBlock {
 public:
  explicit RowBlock(const CoalitionSource::BlockTaker& take) : take_(take) {}
  CoalitionRow& next() {
    if (used_ == ROWS_PER_BLOCK) flush();
    if (used_ == rows_.size()) rows_.emplace_back();
    return rows_[used_++];
  }
  void flush() {
    if (used_ > 0) take_(rows_, used_);
    used_ = 0;
  }

 private:
  std::vector<CoalitionRow> rows_;
  std::size_t used_ = 0;
  const CoalitionSource::BlockTaker& take_;
};

// Combinations of each size in lexicographic order of candidate positions.
void add_combinations(std::int64_t observation_id, const std::vector<Candidate>& candidates,
                      std::int64_t parliament, RowBlock& block) {
  const std::size_t n = candidates.size();
  const std::size_t largest = std::min(MAX_COALITION_SIZE, n);
  std::vector<std::size_t> chosen;
  for (std::size_t size = MIN_COALITION_SIZE; size <= largest; ++size) {
    chosen.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      chosen[i] = i;
    }
    while (true) {
      fill_row(block.next(), observation_id, candidates, chosen, parliament);
      std::size_t i = size;
      while (i > 0 && chosen[i - 1] == n - size + (i - 1)) {
        --i;
      }
      if (i == 0) {
        break;
      }
      ++chosen[i - 1];
      for (std::size_t j = i; j < size; ++j) {
        chosen[j] = chosen[j - 1] + 1;
      }
    }
  }
}

std::int64_t modelled_seats(const Observation& observation) {
  const std::string_view scope = observation.page_kind == PageKind::bundestag_laender
                                    ? page_kind_name(observation.page_kind)
                                    : std::string_view(observation.election_type);
  return parliament_seats(scope, observation.jurisdiction);
}

PartySeats seats_of(const PartyShares& shares, const Observation& observation, std::int64_t parliament) {
  PartyShares eligible;
  for (const auto& [party, share] : shares) {
    if (share >= threshold_for_party(observation.election_type, observation.jurisdiction, party)) {
      eligible.emplace_back(party, share);
    }
  }
  return allocate_sainte_lague(eligible, parliament);
}

}  // namespace

struct CoalitionRows::Modelled {
  std::int64_t observation_id;
  std::vector<Candidate> candidates;
  std::int64_t parliament;
};

CoalitionRows::CoalitionRows(const std::vector<Observation>& observations,
                             const std::vector<PartyValue>& values, std::ostream* warnings) {
  std::unordered_map<std::int64_t, const Observation*> by_id;
  by_id.reserve(observations.size());
  for (const Observation& observation : observations) {
    by_id.try_emplace(observation.observation_id, &observation);
  }
  std::vector<ObservationShares> gathered = gather_shares(values);
  shares_.reserve(gathered.size());
  for (ObservationShares& entry : gathered) {
    auto found = by_id.find(entry.observation_id);
    if (found == by_id.end()) {
      continue;  // value rows of an unknown observation have no scope to model
    }
    const Observation& observation = *found->second;
    // The candidates point into the shares, which therefore stay here and never move again.
    shares_.push_back(std::move(entry.shares));
    const std::int64_t parliament = modelled_seats(observation);
    const PartySeats allocation = seats_of(shares_.back(), observation, parliament);
    std::vector<Candidate> candidates = candidates_of(shares_.back(), observation, allocation);
    if (candidates.size() > MAX_COALITION_CANDIDATES) {
      if (warnings != nullptr) {
        *warnings << "observation " << observation.observation_id << " (" << observation.url << "): "
                  << candidates.size() << " parties of at least 1 %; coalitions only among the "
                  << MAX_COALITION_CANDIDATES << " largest\n";
      }
      candidates.resize(MAX_COALITION_CANDIDATES);
    }
    row_count_ += combination_count(candidates.size());
    modelled_.push_back({observation.observation_id, std::move(candidates), parliament});
  }
}

CoalitionRows::~CoalitionRows() = default;

void CoalitionRows::take_each_block(const BlockTaker& take) const {
  RowBlock block(take);
  for (const Modelled& entry : modelled_) {
    add_combinations(entry.observation_id, entry.candidates, entry.parliament, block);
  }
  block.flush();
}

void CoalitionRows::for_each_block(const BlockVisitor& visit) const {
  take_each_block([&visit](std::vector<CoalitionRow>& rows, std::size_t count) {
    visit(std::span<const CoalitionRow>(rows.data(), count));
  });
}

std::vector<CoalitionRow> coalition_rows(const std::vector<Observation>& observations,
                                         const std::vector<PartyValue>& values, std::ostream* warnings) {
  const CoalitionRows source(observations, values, warnings);
  std::vector<CoalitionRow> rows;
  rows.reserve(source.size());
  source.for_each([&rows](const CoalitionRow& row) { rows.push_back(row); });
  return rows;
}

}  // namespace stimmwaage::scrape
