#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cache/export/compact_values.hpp"
#include "cache/export/site_data_writer.hpp"

namespace stimmwaage::cache {

// Hands the records of a source to a consumer on a thread of its own, a few thousand at a time,
// so that the database's work for the next records (on the calling thread, which keeps the
// connection) and the writing of the last ones overlap. The consumer gets a source of the same
// records; when the source fails, that source throws instead of ending. An exception of either
// side is thrown by run() once both have stopped, the source's first.
class RecordRelay {
 public:
  using Consumer = std::function<void(RecordSource&)>;

  // Every record of the source, in order, to the consumer.
  static void run(RecordSource& source, const Consumer& consumer);

 private:
  static constexpr std::size_t BLOCK_RECORDS = 1024;
  static constexpr std::size_t BLOCKS_AHEAD = 4;

  struct Block {
    CompactValues values;
    std::size_t records = 0;
  };
  class Receiver;

  explicit RecordRelay(std::size_t columns) : columns_(columns) {}
  void read(RecordSource& source);
  bool hand_over(Block& block);
  bool take(Block& block);

  std::size_t columns_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> ready_;
  bool finished_ = false;  // no further block comes
  bool stopped_ = false;   // the consumer takes no further block
  bool source_failed_ = false;
};

}  // namespace stimmwaage::cache
