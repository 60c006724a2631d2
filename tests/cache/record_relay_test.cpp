/*
 * Runs RecordRelay::run against a source whose output is known in advance and checks what the
 * consumer callback receives. The expected lines come from draining an identical source directly,
 * so relayed and direct reading must agree record by record. The second half breaks one side at a
 * time, source or consumer, and checks which exception leaves run and how far the source was read.
 */
#include "cache/export/record_relay.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace stimmwaage::cache {
namespace {

// Numbered records of every kind of value, over many blocks; throws after `fail_after` records.
class CountingRecords final : public RecordSource {
 public:
  // The default -1 means no failure: served_ starts at 0 and only grows, so it cannot equal -1.
  CountingRecords(int count, int fail_after = -1) : count_(count), fail_after_(fail_after) {}
  std::vector<std::string> column_names() const override { return {"n", "text", "real", "none"}; }
  bool next(std::vector<support::ValueView>& values) override {
    if (served_ == fail_after_) throw std::runtime_error("database gone");
    if (served_ == count_) return false;
    // The text lives in a member because the view put into values points at it. The next call
    // overwrites it, so a record must be used or copied before the following next().
    text_ = "Text " + std::string(static_cast<std::size_t>(served_ % 50), 'x');
    // Record 5 is 5, "Text xxxxx", 1.25 and null.
    values = {std::int64_t{served_}, std::string_view(text_), served_ / 4.0, std::monostate{}};
    ++served_;
    return true;
  }
  int served() const { return served_; }

 private:
  int count_;
  int fail_after_;
  int served_ = 0;
  std::string text_;
};

// Copies a record into an owned string, which stays valid once the source moves on. Record 5
// becomes "5|Text xxxxx|1.250000|null|", as std::to_string writes six decimals.
std::string line_of(const std::vector<support::ValueView>& values) {
  std::string line;
  for (const support::ValueView& value : values) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) line += std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&value)) line += std::to_string(*real);
    if (const auto* text = std::get_if<std::string_view>(&value)) line += *text;
    if (std::holds_alternative<std::monostate>(value)) line += "null";
    line += '|';
  }
  return line;
}

TEST(RecordRelay, HandsEveryRecordToTheConsumerInOrder) {
  for (const int count : {0, 1, 1024, 10'000}) {
    CountingRecords direct(count);
    std::vector<std::string> expected;
    std::vector<support::ValueView> values;
    while (direct.next(values)) expected.push_back(line_of(values));

    CountingRecords source(count);
    std::vector<std::string> got;
    std::vector<std::string> names;
    RecordRelay::run(source, [&](RecordSource& relayed) {
      names = relayed.column_names();
      std::vector<support::ValueView> relayed_values;
      while (relayed.next(relayed_values)) got.push_back(line_of(relayed_values));
    });
    EXPECT_EQ(names, source.column_names());
    EXPECT_EQ(got, expected) << count;
  }
}

TEST(RecordRelay, AFailureOnEitherSideEndsBothAndIsThrown) {
  // A source that fails half-way: the consumer never sees the records end as if complete (a
  // writer would keep a partial file), and the source's own error is thrown.
  CountingRecords failing_source(10'000, 5'000);
  bool ended_normally = false;
  try {
    RecordRelay::run(failing_source, [&](RecordSource& relayed) {
      std::vector<support::ValueView> values;
      while (relayed.next(values)) {
      }
      // Reached only if next() returned false, which would mean a normal end of the records.
      ended_normally = true;
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "database gone");
  }
  EXPECT_FALSE(ended_normally);

  // A consumer that gives up stops the reading within a few blocks.
  CountingRecords source(1'000'000);
  EXPECT_THROW(RecordRelay::run(source,
                                [](RecordSource& relayed) {
                                  std::vector<support::ValueView> values;
                                  relayed.next(values);
                                  throw std::invalid_argument("disk full");
                                }),
               std::invalid_argument);
  // The consumer took one record; the limit leaves room for records read ahead, yet lies far below
  // the million available.
  EXPECT_LT(source.served(), 100'000);
}

}  // namespace
}  // namespace stimmwaage::cache
