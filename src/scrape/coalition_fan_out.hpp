#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "scrape/coalition_source.hpp"

namespace stimmwaage::scrape {

// One pass over a coalition source shared by several readers, each on a thread of its own: the
// rows are computed once, on the fan-out's own thread, and every reader is handed the same
// blocks in the same order. A block is reused once every reader has passed it, so only a few
// are ever held, and a reader that runs ahead waits for the slowest.
class CoalitionFanOut {
 public:
  // The rows as one reader sees them. Its for_each_block may be called once; a reader that is
  // destroyed, finished or not, no longer holds up the others.
  class Reader final : public CoalitionSource {
   public:
    ~Reader() override;
    Reader(Reader&& other) noexcept;
    Reader& operator=(Reader&&) = delete;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::size_t size() const override;
    void for_each_block(const BlockVisitor& visit) const override;

   private:
    friend class CoalitionFanOut;
    Reader(CoalitionFanOut& shared, std::size_t index) : shared_(&shared), index_(index) {}
    CoalitionFanOut* shared_;
    std::size_t index_;
  };

  CoalitionFanOut(const CoalitionSource& source, std::size_t readers);
  // Lets go of readers that were never taken and waits for the computing thread.
  ~CoalitionFanOut();
  CoalitionFanOut(const CoalitionFanOut&) = delete;
  CoalitionFanOut& operator=(const CoalitionFanOut&) = delete;

  // Each index from 0 to readers - 1 is taken once.
  Reader reader(std::size_t index);

 private:
  struct Stopped {};
  void produce();
  void publish(std::vector<CoalitionRow>& rows, std::size_t count);
  void read(std::size_t index, const CoalitionSource::BlockVisitor& visit);
  void leave(std::size_t index);
  bool every_reader_left() const;
  bool slot_free() const;

  const CoalitionSource& source_;
  std::vector<std::vector<CoalitionRow>> slots_;
  std::vector<std::size_t> slot_rows_;
  std::vector<std::size_t> positions_;  // the next block each reader needs; LEFT once it is gone
  std::size_t published_ = 0;
  bool done_ = false;
  std::exception_ptr error_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread producer_;
};

}  // namespace stimmwaage::scrape
