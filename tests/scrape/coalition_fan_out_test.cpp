/*
 * Checks that one coalition source can feed several readers on different threads, each getting the
 * rows in order. numbered_rows builds rows whose content follows from their position, and
 * read_in_order walks a reader and compares each row with that position, so a lost, repeated or
 * swapped row shows up. The tests vary the pace of the readers, let one fail or never read, let
 * the source itself fail, and destroy a fan-out that nobody read.
 */
#include "scrape/coalition_fan_out.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace stimmwaage::scrape {
namespace {

// More rows than the fan-out holds at once, so that its blocks are reused many times over.
std::vector<CoalitionRow> numbered_rows(std::size_t count) {
  std::vector<CoalitionRow> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    rows[i].observation_id = static_cast<std::int64_t>(i);
    rows[i].coalition = "PARTEI" + std::to_string(i) + "+SPD";
    if (i % 3 == 0) rows[i].coalition_name = "Name " + std::to_string(i);
  }
  return rows;
}

// Checks every row against its position as it comes; throws after `stop_after` rows when given.
std::size_t read_in_order(const CoalitionSource& source, std::size_t stop_after = SIZE_MAX,
                          bool slow = false) {
  std::size_t seen = 0;
  source.for_each([&](const CoalitionRow& row) {
    // seen counts the rows already checked, so a stop_after of 5'000 throws at the 5,001st row;
    // the default SIZE_MAX is out of reach.
    if (seen == stop_after) throw std::runtime_error("reader failed");
    EXPECT_EQ(row.observation_id, static_cast<std::int64_t>(seen));
    EXPECT_EQ(row.coalition, "PARTEI" + std::to_string(seen) + "+SPD");
    EXPECT_EQ(row.coalition_name.has_value(), seen % 3 == 0);
    if (slow && seen % 4096 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++seen;
  });
  return seen;
}

TEST(CoalitionFanOut, EveryReaderGetsEveryRowInOrderWhateverItsPace) {
  const std::vector<CoalitionRow> rows = numbered_rows(100'000);
  const CoalitionList list(rows);
  CoalitionFanOut shared(list, 3);
  // launch::async starts the thread at once; a deferred future would not read before get(), which
  // comes after the third reader has finished. The futures are declared after shared, so they are
  // destroyed first, and their destructors wait for the threads.
  auto slow = std::async(std::launch::async, [&] { return read_in_order(shared.reader(0), SIZE_MAX, true); });
  auto fast = std::async(std::launch::async, [&] { return read_in_order(shared.reader(1)); });
  const CoalitionFanOut::Reader third = shared.reader(2);
  EXPECT_EQ(third.size(), rows.size());
  EXPECT_EQ(read_in_order(third), rows.size());
  EXPECT_EQ(slow.get(), rows.size());
  EXPECT_EQ(fast.get(), rows.size());
}

TEST(CoalitionFanOut, AReaderThatFailsOrNeverReadsHoldsNobodyUp) {
  const std::vector<CoalitionRow> rows = numbered_rows(100'000);
  const CoalitionList list(rows);
  CoalitionFanOut shared(list, 3);
  auto failing = std::async(std::launch::async, [&] { return read_in_order(shared.reader(0), 5'000); });
  { const CoalitionFanOut::Reader unread = shared.reader(2); }
  EXPECT_EQ(read_in_order(shared.reader(1)), rows.size());
  EXPECT_THROW(failing.get(), std::runtime_error);
}

class FailingSource final : public CoalitionSource {
 public:
  std::size_t size() const override { return 10; }
  void for_each_block(const BlockVisitor&) const override { throw std::runtime_error("cannot compute the rows"); }
};

TEST(CoalitionFanOut, AnErrorOfTheSourceReachesEveryReader) {
  const FailingSource source;
  CoalitionFanOut shared(source, 2);
  auto other = std::async(std::launch::async, [&] { return read_in_order(shared.reader(0)); });
  // read_in_order runs without a limit here, so its own "reader failed" cannot be the error that
  // is caught.
  EXPECT_THROW(read_in_order(shared.reader(1)), std::runtime_error);
  EXPECT_THROW(other.get(), std::runtime_error);
}

// A computing thread that did not end would show as a hang before SUCCEED(), not as a failed
// check.
TEST(CoalitionFanOut, TakenApartBeforeAnyReaderRan) {
  const std::vector<CoalitionRow> rows = numbered_rows(100'000);
  const CoalitionList list(rows);
  // Destroying the fan-out lets go of its readers, so the computing thread ends.
  { CoalitionFanOut shared(list, 2); }
  SUCCEED();
}

}  // namespace
}  // namespace stimmwaage::scrape
