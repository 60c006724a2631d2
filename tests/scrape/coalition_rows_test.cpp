/*
 * Tests the way from poll shares to coalition rows: rounding, thresholds, seat allocation,
 * parliament sizes, coalition names and the combinations themselves. observation() and shares()
 * build the two inputs, joined by the observation id, coalition_rows turns them into a list, and
 * find_row picks one combination for checking. Where hand-computed values would cover too little,
 * random input from a fixed seed is compared with a plainer reference: seat_by_seat for the
 * allocation, printed digits for the rounding. Several tests share FEDERAL_POLL, so changing its
 * figures shifts their expected seats and row counts.
 */
#include "scrape/coalition_names.hpp"
#include "scrape/coalition_rows.hpp"
#include "scrape/parliament_seats.hpp"
#include "scrape/sainte_lague.hpp"
#include "scrape/seat_threshold.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <charconv>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "scrape/decimal_rounding.hpp"

namespace stimmwaage::scrape {
namespace {

// The id must match the one given to shares(), since values of an observation that is not in the
// list yield no rows. The page kind matters besides the election type: the per-state federal polls
// are "bundestag" too.
Observation observation(std::int64_t id, std::string election_type, std::string jurisdiction,
                        PageKind page_kind = PageKind::bundestag_institute) {
  Observation o;
  o.observation_id = id;
  o.page_kind = page_kind;
  o.election_type = std::move(election_type);
  o.jurisdiction = std::move(jurisdiction);
  o.row_kind = RowKind::poll;
  return o;
}

// Keeps the order and any party listed twice, which the tests on observation order and on summing
// rely on.
std::vector<PartyValue> shares(std::int64_t id, const PartyShares& parties) {
  std::vector<PartyValue> values;
  for (const auto& [party, percent] : parties) {
    values.push_back({id, party, percent, ""});
  }
  return values;
}

// The result refers into rows, so it lasts no longer than that vector; with a temporary list it
// has to be used within the same expression.
const CoalitionRow& find_row(const std::vector<CoalitionRow>& rows, std::string_view coalition) {
  auto found = std::find_if(rows.begin(), rows.end(),
                            [&](const CoalitionRow& row) { return row.coalition == coalition; });
  EXPECT_NE(found, rows.end()) << coalition;
  return *found;
}

// LINKE lies just below five percent and FDP exactly on it, so the poll shows that the threshold
// itself counts as reached. The eligible shares add up to 83, the base for the seats: CDU/CSU gets
// 30 / 83 * 630 = 227.7, so 228.
const PartyShares FEDERAL_POLL = {{"CDU/CSU", 30}, {"SPD", 16}, {"GRUENE", 12}, {"AfD", 20},
                                  {"LINKE", 4.9},  {"FDP", 5.0}, {"BSW", 4.0}};

TEST(SainteLague, FederalPollAllocatesOnlyPartiesAtOrAboveFivePercent) {
  const auto rows = coalition_rows({observation(1, "bundestag", "Deutschland")}, shares(1, FEDERAL_POLL));
  ASSERT_FALSE(rows.empty());
  const CoalitionRow& union_spd = find_row(rows, "CDU/CSU+SPD");
  EXPECT_EQ(union_spd.coalition_name, "Union-SPD");
  EXPECT_EQ(union_spd.percent_sum, 46.0);
  EXPECT_EQ(union_spd.eligible_percent_sum, 46.0);
  EXPECT_EQ(union_spd.seat_estimate, 349);
  EXPECT_EQ(union_spd.parliament_seats_model, 630);
  EXPECT_EQ(union_spd.majority, 1);
  EXPECT_EQ(union_spd.seat_model, SEAT_MODEL);

  EXPECT_EQ(find_row(rows, "CDU/CSU+AfD").seat_estimate, 228 + 152);
  EXPECT_EQ(find_row(rows, "GRUENE+FDP").seat_estimate, 91 + 38);
  // LINKE at 4.9 and BSW at 4.0 bring no seats, so the 38 of FDP are all there is.
  EXPECT_EQ(find_row(rows, "FDP+LINKE+BSW").seat_estimate, 38);
  const CoalitionRow& red_green_red = find_row(rows, "SPD+GRUENE+LINKE");
  EXPECT_EQ(red_green_red.coalition_name, "Rot-Gruen-Rot");
  EXPECT_EQ(red_green_red.percent_sum, 32.9);
  EXPECT_EQ(red_green_red.eligible_percent_sum, 28.0);
  EXPECT_EQ(red_green_red.seat_estimate, 212);
}

TEST(SainteLague, SeatsMatchTheHighestAveragesExample) {
  PartyShares eligible;
  for (const auto& [party, share] : FEDERAL_POLL) {
    // allocate_sainte_lague applies no threshold itself, so the parties below it are removed
    // first.
    if (share >= 5.0) eligible.emplace_back(party, share);
  }
  const PartySeats expected = {{"CDU/CSU", 228}, {"SPD", 121}, {"GRUENE", 91}, {"AfD", 152}, {"FDP", 38}};
  EXPECT_EQ(allocate_sainte_lague(eligible, 630), expected);
}

TEST(SainteLague, EqualQuotientsGoToThePartyListedFirst) {
  // The first two seats go to A and B at 10 / 0.5 = 20 each; the third is a tie at 10 / 1.5 =
  // 6.67, which the listing order decides, not the name.
  EXPECT_EQ(allocate_sainte_lague({{"A", 10}, {"B", 10}}, 3), (PartySeats{{"A", 2}, {"B", 1}}));
  EXPECT_EQ(allocate_sainte_lague({{"B", 10}, {"A", 10}}, 3), (PartySeats{{"B", 2}, {"A", 1}}));
  // With nothing but zero shares every quotient is 0, so the first party takes every seat.
  EXPECT_EQ(allocate_sainte_lague({{"A", 0}, {"B", 0}}, 3), (PartySeats{{"A", 3}, {"B", 0}}));
}

// Seat after seat to the highest quotient, the definition the allocation is checked against.
PartySeats seat_by_seat(const PartyShares& votes, std::int64_t seats) {
  PartySeats allocation;
  for (const auto& [party, share] : votes) allocation.emplace_back(party, 0);
  for (std::int64_t seat = 0; seat < seats && !votes.empty(); ++seat) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < votes.size(); ++i) {
      // The divisors are 0.5, 1.5, 2.5 and so on. The strict comparison keeps the earlier party on
      // equal quotients, the tie rule the allocation has to follow.
      if (votes[i].second / (static_cast<double>(allocation[i].second) + 0.5) >
          votes[best].second / (static_cast<double>(allocation[best].second) + 0.5)) {
        best = i;
      }
    }
    ++allocation[best].second;
  }
  return allocation;
}

TEST(SainteLague, AgreesWithSeatBySeatOnManySeatsEqualSharesAndZeros) {
  std::mt19937 random(5);
  const std::int64_t sizes[] = {630, 96, 88, 1000, 13, 4};
  for (int round = 0; round < 20000; ++round) {
    PartyShares votes;
    const int parties = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < parties; ++i) {
      // Halves and whole numbers repeat often, which makes equal quotients; tenths do not.
      const double share = round % 2 == 0 ? static_cast<double>(random() % 40) / 2.0
                                           : static_cast<double>(random() % 600) / 10.0;
      votes.emplace_back(std::string(1, static_cast<char>('A' + i)), share);
    }
    // Size and kind of share go together because 6 is even: halves meet 630, 88 and 13 seats,
    // tenths meet 96, 1000 and 4.
    const std::int64_t seats = sizes[round % 6];
    ASSERT_EQ(allocate_sainte_lague(votes, seats), seat_by_seat(votes, seats)) << round;
  }
}

TEST(SainteLague, NoPartiesOrNoSeatsGiveNothing) {
  EXPECT_TRUE(allocate_sainte_lague({}, 630).empty());
  // With zero or negative seats the result is empty rather than a list of parties at 0; a zero
  // share keeps its entry only when there are seats to give.
  EXPECT_TRUE(allocate_sainte_lague({{"A", 10}}, 0).empty());
  EXPECT_TRUE(allocate_sainte_lague({{"A", 10}}, -3).empty());
  EXPECT_EQ(allocate_sainte_lague({{"A", 10}, {"B", 0}}, 5), (PartySeats{{"A", 5}, {"B", 0}}));
}

// In these cases SSW is exempt in federal elections for both jurisdictions, but in state elections
// only in Schleswig-Holstein; the European election has no threshold for either party.
TEST(Threshold, DependsOnElectionJurisdictionAndParty) {
  struct Case {
    std::string_view election, jurisdiction, party;
    double threshold;
  };
  const Case cases[] = {
      {"bundestag", "Deutschland", "FDP", 5.0},
      {"bundestag", "Deutschland", "SSW", 0.0},
      {"bundestag", "Bayern", "SSW", 0.0},
      {"landtag", "Schleswig-Holstein", "SSW", 0.0},
      {"landtag", "Niedersachsen", "SSW", 5.0},
      {"landtag", "Schleswig-Holstein", "FDP", 5.0},
      {"europawahl", "Deutschland", "FDP", 0.0},
      {"europawahl", "Deutschland", "SSW", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(threshold_for_party(c.election, c.jurisdiction, c.party), c.threshold)
        << c.election << " " << c.jurisdiction << " " << c.party;
  }
}

TEST(CoalitionRows, SswBelowFivePercentTakesPartWhereExempt) {
  const PartyShares poll = {{"CDU", 40}, {"SPD", 30}, {"SSW", 3.2}};
  struct Case {
    Observation observation;
    bool ssw_has_seats;
  };
  const Case cases[] = {
      {observation(1, "landtag", "Schleswig-Holstein", PageKind::landtag), true},
      {observation(1, "bundestag", "Deutschland"), true},
      {observation(1, "bundestag", "Schleswig-Holstein", PageKind::bundestag_laender), true},
      {observation(1, "landtag", "Hamburg", PageKind::landtag), false},
  };
  for (const Case& c : cases) {
    const auto rows = coalition_rows({c.observation}, shares(1, poll));
    // A row carries only the seats of the whole coalition. Both sums with SSW minus CDU+SPD leave
    // twice the SSW seats; in the case of Deutschland that is (372 + 286 - 602) / 2 = 28.
    const std::int64_t ssw_seats = (find_row(rows, "CDU+SSW").seat_estimate +
                                    find_row(rows, "SPD+SSW").seat_estimate -
                                    find_row(rows, "CDU+SPD").seat_estimate) / 2;
    EXPECT_EQ(ssw_seats > 0, c.ssw_has_seats)
        << c.observation.election_type << " " << c.observation.jurisdiction;
    EXPECT_EQ(find_row(rows, "SPD+SSW").eligible_percent_sum, c.ssw_has_seats ? 33.2 : 30.0);
  }
}

TEST(CoalitionRows, EuropeanPollAllocatesBelowOnePercentButNeverCombinesIt) {
  // PARTEI is allocated a seat because its first quotient, 0.9 / 0.5 = 1.8, beats the later ones
  // of the large parties, which end at 58 and 37 seats. Below 1.0 it is no candidate for a
  // coalition, so one pair remains.
  const auto rows = coalition_rows({observation(7, "europawahl", "Deutschland", PageKind::europawahl)},
                                   shares(7, {{"CDU/CSU", 60}, {"SPD", 39.1}, {"PARTEI", 0.9}}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].coalition, "CDU/CSU+SPD");
  EXPECT_EQ(rows[0].parliament_seats_model, 96);
  // The small party holds a seat of the 96, so the two large ones have 95.
  EXPECT_EQ(rows[0].seat_estimate, 95);
}

TEST(CoalitionRows, CombinationsRunBySizeThenLexicographicallyOverSortedCandidates) {
  // The input order D, A, C, B must not show in the result. Four candidates give 6 pairs, 4
  // triples and 1 set of four.
  const auto rows = coalition_rows({observation(3, "landtag", "Bayern", PageKind::landtag)},
                                   shares(3, {{"D", 10}, {"A", 30}, {"C", 20}, {"B", 20}}));
  std::vector<std::string> order;
  for (const CoalitionRow& row : rows) order.push_back(row.coalition);
  const std::vector<std::string> expected = {"A+B",   "A+C",   "A+D",   "B+C",   "B+D",  "C+D",
                                             "A+B+C", "A+B+D", "A+C+D", "B+C+D", "A+B+C+D"};
  EXPECT_EQ(order, expected);
  for (const CoalitionRow& row : rows) {
    EXPECT_EQ(row.party_count, static_cast<std::int64_t>(std::count(row.coalition.begin(), row.coalition.end(), '+') + 1));
    EXPECT_EQ(row.parliament_seats_model, 180);
  }
}

TEST(CoalitionRows, EightCandidatesGive210RowsInObservationOrderOfFirstValue) {
  PartyShares eight;
  // The shares run from 12 down to 5, so all eight are candidates: C(8, 2) + C(8, 3) + C(8, 4) +
  // C(8, 5) = 28 + 56 + 70 + 56 = 210. Coalitions stop at five parties.
  for (int i = 0; i < 8; ++i) eight.emplace_back(std::string(1, static_cast<char>('A' + i)), 12.0 - i);
  auto values = shares(9, eight);
  const auto two = shares(4, {{"X", 50}, {"Y", 50}});
  values.insert(values.end(), two.begin(), two.end());
  const auto rows = coalition_rows({observation(4, "bundestag", "Deutschland"),
                                    observation(9, "bundestag", "Deutschland")},
                                   values);
  ASSERT_EQ(rows.size(), 211u);
  // The values of observation 9 come first, although observation 4 leads the observation list.
  EXPECT_EQ(rows.front().observation_id, 9);
  EXPECT_EQ(rows.back().observation_id, 4);
  std::set<std::string> distinct;
  for (const CoalitionRow& row : rows) distinct.insert(row.coalition);
  EXPECT_EQ(distinct.size(), 211u);
}

TEST(CoalitionRows, ExcludedCodesAndSingleCandidatesGiveNoRows) {
  const std::vector<Observation> observations = {observation(1, "bundestag", "Deutschland"),
                                                 observation(2, "bundestag", "Deutschland")};
  // A row needs at least two candidates. The first three lists leave one at most: excluded codes
  // do not count at any share, and SPD at 0.8 is below 1.0.
  EXPECT_TRUE(coalition_rows(observations, shares(1, {{"SONSTIGE", 100}})).empty());
  EXPECT_TRUE(coalition_rows(observations, shares(2, {{"CDU/CSU", 60}, {"SPD", 0.8}})).empty());
  EXPECT_TRUE(coalition_rows(observations,
                             shares(1, {{"CDU/CSU", 60}, {"", 20}, {"NICHTWAEHLER_UNENTSCHLOSSEN", 20}}))
                  .empty());
  // Value rows of an observation that is not in the list are left out.
  EXPECT_TRUE(coalition_rows(observations, shares(5, {{"CDU/CSU", 60}, {"SPD", 40}})).empty());
}

TEST(CoalitionRows, PartyReadTwiceIsSummed) {
  const auto rows = coalition_rows({observation(1, "bundestag", "Deutschland")},
                                   shares(1, {{"CDU/CSU", 20}, {"SPD", 25}, {"CDU/CSU", 10}}));
  // The two CDU/CSU values merge into one candidate of 30 before combining, so there is a single
  // pair: 30 + 25 = 55.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].coalition, "CDU/CSU+SPD");
  EXPECT_EQ(rows[0].percent_sum, 55.0);
}

TEST(CoalitionRows, MajorityNeedsMoreThanHalfTheModelledSeats) {
  // 316 of 630 in the federal parliament; an unknown state of the per-state polls has 100.
  const auto federal = coalition_rows({observation(1, "bundestag", "Deutschland")},
                                      shares(1, {{"A", 50}, {"B", 50}}));
  EXPECT_EQ(find_row(federal, "A+B").seat_estimate, 630);
  // Each of the four gets 25 of 100 seats, so two parties hold exactly half, which is no majority,
  // and three hold 75.
  const auto even = coalition_rows({observation(1, "bundestag", "Bundeslaender", PageKind::bundestag_laender)},
                                   shares(1, {{"A", 50}, {"B", 50}, {"C", 50}, {"D", 50}}));
  EXPECT_EQ(find_row(even, "A+B").parliament_seats_model, 100);
  EXPECT_EQ(find_row(even, "A+B").seat_estimate, 50);
  EXPECT_EQ(find_row(even, "A+B").majority, 0);
  EXPECT_EQ(find_row(even, "A+B+C").majority, 1);

  // The shares add up to 630, so each party gets exactly as many seats as its share. SSW is
  // exempt, and its one seat lifts A to 316, a majority, but B only to 315, exactly half.
  const auto close = coalition_rows({observation(1, "bundestag", "Deutschland")},
                                    shares(1, {{"A", 315}, {"B", 314}, {"SSW", 1}}));
  EXPECT_EQ(find_row(close, "A+SSW").seat_estimate, 316);
  EXPECT_EQ(find_row(close, "A+SSW").majority, 1);
  EXPECT_EQ(find_row(close, "B+SSW").seat_estimate, 315);
  EXPECT_EQ(find_row(close, "B+SSW").majority, 0);
}

TEST(CoalitionRows, SumsRoundToThreePlacesAsTheStoredDoubleReads) {
  const auto rows = coalition_rows({observation(1, "landtag", "Berlin", PageKind::landtag)},
                                   shares(1, {{"A", 0.1}, {"B", 0.2}, {"C", 1.0025}, {"D", 1.0}}));
  // 0.1 and 0.2 never combine (below 1.0). 1.0025 + 1.0 is stored just below 2.0025, so it
  // rounds down, where scaling by 1000 and rounding would give 2.003.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].percent_sum, 2.002);
  // None of the four reaches five percent. The row is made all the same, with an eligible sum of
  // zero.
  EXPECT_EQ(rows[0].eligible_percent_sum, 0.0);
}

TEST(DecimalRounding, RoundsTheExactBinaryValueAndTiesToEven) {
  EXPECT_EQ(round_decimal(2.675, 2), 2.67);    // stored just below the half
  EXPECT_EQ(round_decimal(0.125, 2), 0.12);    // exact tie, to even
  EXPECT_EQ(round_decimal(0.375, 2), 0.38);    // exact tie, to even
  EXPECT_EQ(round_decimal(30.00004, 4), 30.0);
  EXPECT_EQ(round_decimal(0.1 + 0.2, 3), 0.3);
  EXPECT_EQ(round_decimal(-1.23456, 3), -1.235);
  EXPECT_EQ(round_decimal(1e300, 3), 1e300);
}

TEST(DecimalRounding, AgreesWithExactDecimalExpansionOnSumsOfShares) {
  // printf (in the C locale tests run in) rounds the exact binary value too; sums of one- and two-decimal shares are the
  // values the coalition sums see.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> tenths(0, 600);
  for (int i = 0; i < 20000; ++i) {
    const double sum = tenths(random) / 10.0 + tenths(random) / 100.0 + tenths(random) / 10.0;
    for (int places : {3, 4}) {
      char text[64];
      const int length = std::snprintf(text, sizeof text, "%.*f", places, sum);
      double expected = 0.0;
      // Reading the digits back gives the double nearest to them, the same one a correct rounding
      // returns, so the comparison can be exact.
      std::from_chars(text, text + length, expected);
      ASSERT_EQ(round_decimal(sum, places), expected) << text;
    }
  }
}

TEST(DecimalRounding, AgreesWithExactDecimalExpansionNextToHalvesAndAtAnySize) {
  const auto expected = [](double value, int places) {
    char text[512];
    const int length = std::snprintf(text, sizeof text, "%.*f", places, value);
    double read = 0.0;
    std::from_chars(text, text + length, read);
    return read;
  };
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::int64_t> whole(-2'000'000, 2'000'000);
  std::uniform_real_distribution<double> exponent(-8.0, 9.5);
  std::uniform_int_distribution<int> nudge(-6, 6);
  for (int i = 0; i < 20000; ++i) {
    for (int places = 0; places <= 6; ++places) {
      // Just around a half of the last place kept, where the product's own rounding matters.
      double near_half = (static_cast<double>(whole(random)) + 0.5) / std::pow(10.0, places);
      // Each turn moves one representable double further from the start, up to six to either side;
      // a nudge of 0 leaves the value as it is.
      for (int step = nudge(random); step != 0; step += step > 0 ? -1 : 1) {
        near_half = std::nextafter(near_half, step > 0 ? INFINITY : -INFINITY);
      }
      ASSERT_EQ(round_decimal(near_half, places), expected(near_half, places)) << near_half << " " << places;
      // Drawing the exponent instead of the value spreads the magnitudes evenly from 1e-8 to about
      // 3.2e9; the sign alternates with i.
      const double any = (i % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, exponent(random));
      // Small negative values may round to -0.0, which compares equal to 0.0.
      ASSERT_EQ(round_decimal(any, places), expected(any, places)) << any << " " << places;
    }
  }
}

TEST(CommonCoalitions, NamesMatchTheExactSetInAnyOrder) {
  const std::string_view ampel[] = {"FDP", "SPD", "GRUENE"};
  EXPECT_EQ(common_coalition_name(ampel), "Ampel");
  const std::string_view union_spd[] = {"SPD", "CDU/CSU"};
  EXPECT_EQ(common_coalition_name(union_spd), "Union-SPD");
  // A known coalition inside a larger set does not lend it its name.
  const std::string_view larger[] = {"SPD", "GRUENE", "FDP", "LINKE"};
  EXPECT_EQ(common_coalition_name(larger), std::nullopt);
  // CDU and CSU as separate codes are not the joint code CDU/CSU.
  const std::string_view mixed[] = {"CDU", "CSU"};
  EXPECT_EQ(common_coalition_name(mixed), std::nullopt);
}

TEST(SeatsByScope, LooksUpScopeAndJurisdictionWithDefault) {
  EXPECT_EQ(parliament_seats("bundestag", "Deutschland"), 630);
  EXPECT_EQ(parliament_seats("europawahl", "Deutschland"), 96);
  EXPECT_EQ(parliament_seats("bundestag_laender", "Nordrhein-Westfalen"), 128);
  EXPECT_EQ(parliament_seats("landtag", "Thueringen"), 88);
  // Neither pair is known, although each part occurs in another one, so the default of 100
  // applies: only scope and jurisdiction together count.
  EXPECT_EQ(parliament_seats("landtag", "Deutschland"), 100);
  EXPECT_EQ(parliament_seats("bundestag", "Bayern"), 100);
}

TEST(CoalitionRows, ThousandsOfPartiesAreCombinedOnlyAmongTheSixteenLargest) {
  // A Sonstige cell that lists 20,000 labelled figures: every one a candidate of 3.4 %.
  PartyShares crowded = FEDERAL_POLL;
  // Together with the seven parties of FEDERAL_POLL this gives the 20007 of the warning. Combining
  // them all would mean about 200 million pairs alone.
  for (int i = 0; i < 20'000; ++i) crowded.emplace_back("PARTEI" + std::to_string(i), 3.4);
  std::vector<PartyValue> values = shares(1, crowded);
  const std::vector<PartyValue> ordinary = shares(2, FEDERAL_POLL);
  // The second poll keeps all its 112 rows and adds no warning, so the limit applies per
  // observation.
  values.insert(values.end(), ordinary.begin(), ordinary.end());
  std::ostringstream warnings;

  const CoalitionRows rows({observation(1, "bundestag", "Deutschland"), observation(2, "bundestag", "Deutschland")},
                           values, &warnings);

  // C(16, 2) + C(16, 3) + C(16, 4) + C(16, 5) for the crowded poll, C(7, 2) to C(7, 5) for the other.
  EXPECT_EQ(rows.size(), 6'868u + 112u);
  std::set<std::string> parties;
  std::size_t crowded_rows = 0;
  rows.for_each([&](const CoalitionRow& row) {
    if (row.observation_id != 1) return;
    ++crowded_rows;
    std::string_view rest = row.coalition;
    while (!rest.empty()) {
      // Without a further '+', find gives npos and substr takes the whole rest, the last party;
      // emptying rest then ends the loop. parties keeps copies, so the views need not outlive the
      // row.
      const std::size_t plus = rest.find('+');
      parties.emplace(rest.substr(0, plus));
      rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
    }
  });
  EXPECT_EQ(crowded_rows, 6'868u);
  // The seven real parties (all at least 3.4 %) and the nine labelled ones first in code order.
  EXPECT_EQ(parties.size(), 16u);
  EXPECT_TRUE(parties.contains("CDU/CSU") && parties.contains("BSW") && parties.contains("PARTEI0"));
  // Among equal shares the code decides, and PARTEI9999 comes far behind the nine that still fit.
  EXPECT_FALSE(parties.contains("PARTEI9999"));
  EXPECT_EQ(warnings.str(),
            "observation 1 (): 20007 parties of at least 1 %; coalitions only among the 16 largest\n");
  // Seats are still allocated over every eligible party.
  EXPECT_EQ(find_row(coalition_rows({observation(2, "bundestag", "Deutschland")}, ordinary), "CDU/CSU+SPD").seat_estimate,
            349);
}

TEST(CoalitionRows, EveryCombinationIsNamedAsTheCommonCoalitionTableNamesItsParties) {
  // Every party that a common coalition has, and one that none has, all of them candidates.
  const PartyShares parties = {{"CDU/CSU", 20}, {"CDU", 12}, {"CSU", 6}, {"SPD", 16}, {"GRUENE", 11},
                               {"FDP", 7},      {"LINKE", 8}, {"AfD", 15}};
  const std::vector<CoalitionRow> rows =
      coalition_rows({observation(1, "bundestag", "Deutschland")}, shares(1, parties));
  ASSERT_EQ(rows.size(), 28u + 56u + 70u + 56u);
  std::set<std::string> names;
  for (const CoalitionRow& row : rows) {
    std::vector<std::string_view> members;
    std::string_view rest = row.coalition;
    while (!rest.empty()) {
      const std::size_t plus = rest.find('+');
      members.push_back(rest.substr(0, plus));
      rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
    }
    const std::optional<std::string_view> expected = common_coalition_name(members);
    EXPECT_EQ(row.coalition_name, expected ? std::optional<std::string>(*expected) : std::nullopt) << row.coalition;
    if (row.coalition_name) names.insert(*row.coalition_name);
  }
  // The set counts each name once, so the sizes agree only if the table's names all differ and
  // every one turns up in some row. A new table entry with a party not listed above would fail
  // here.
  EXPECT_EQ(names.size(), COMMON_COALITIONS.size());
}

TEST(CoalitionRows, SourceHandsOutTheSameRowsAsTheList) {
  const std::vector<Observation> observations = {observation(1, "bundestag", "Deutschland"),
                                                 observation(2, "landtag", "Bayern", PageKind::landtag)};
  std::vector<PartyValue> values = shares(1, FEDERAL_POLL);
  const std::vector<PartyValue> bayern = shares(2, {{"CSU", 40}, {"GRUENE", 14}, {"FW", 14}, {"AfD", 14}, {"SPD", 8}});
  values.insert(values.end(), bayern.begin(), bayern.end());
  const std::vector<CoalitionRow> list = coalition_rows(observations, values);
  std::vector<CoalitionRow> streamed;
  // The temporary source lives only until the end of this statement, so the rows are copied out of
  // it.
  CoalitionRows(observations, values).for_each([&](const CoalitionRow& row) { streamed.push_back(row); });
  ASSERT_EQ(streamed.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(streamed[i].coalition, list[i].coalition);
    EXPECT_EQ(streamed[i].coalition_name, list[i].coalition_name) << list[i].coalition;
    EXPECT_EQ(streamed[i].seat_estimate, list[i].seat_estimate);
  }
}

}  // namespace
}  // namespace stimmwaage::scrape
