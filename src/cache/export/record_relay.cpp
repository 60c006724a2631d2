#include "cache/export/record_relay.hpp"

#include <stdexcept>
#include <thread>

namespace stimmwaage::cache {

// The records as the consumer sees them; views stay valid until the next call.
class RecordRelay::Receiver final : public RecordSource {
 public:
  Receiver(RecordRelay& relay, std::vector<std::string> names) : relay_(relay), names_(std::move(names)) {}
  std::vector<std::string> column_names() const override { return names_; }

  bool next(std::vector<support::ValueView>& values) override {
    if (next_record_ == block_.records) {
      if (!relay_.take(block_)) return false;
      next_record_ = 0;
    }
    values.resize(relay_.columns_);
    const std::size_t first = next_record_ * relay_.columns_;
    for (std::size_t i = 0; i < relay_.columns_; ++i) values[i] = block_.values[first + i];
    ++next_record_;
    return true;
  }

 private:
  RecordRelay& relay_;
  std::vector<std::string> names_;
  Block block_;
  std::size_t next_record_ = 0;
};

void RecordRelay::run(RecordSource& source, const Consumer& consumer) {
  std::vector<std::string> names = source.column_names();
  RecordRelay relay(names.size());
  std::exception_ptr consumer_failure;
  std::thread writer([&] {
    try {
      Receiver receiver(relay, std::move(names));
      consumer(receiver);
    } catch (...) {
      consumer_failure = std::current_exception();
    }
    const std::lock_guard lock(relay.mutex_);
    relay.stopped_ = true;
    relay.changed_.notify_all();
  });
  std::exception_ptr source_failure;
  try {
    relay.read(source);
  } catch (...) {
    source_failure = std::current_exception();
  }
  {
    const std::lock_guard lock(relay.mutex_);
    relay.finished_ = true;
    relay.source_failed_ = source_failure != nullptr;
  }
  relay.changed_.notify_all();
  writer.join();
  if (source_failure) std::rethrow_exception(source_failure);
  if (consumer_failure) std::rethrow_exception(consumer_failure);
}

void RecordRelay::read(RecordSource& source) {
  Block block;
  std::vector<support::ValueView> values;
  while (source.next(values)) {
    for (std::size_t i = 0; i < columns_; ++i) block.values.append(values[i]);
    if (++block.records == BLOCK_RECORDS && !hand_over(block)) return;
  }
  hand_over(block);
}

// Waits while enough blocks are ready; the block is then empty again. False once the consumer
// has stopped.
bool RecordRelay::hand_over(Block& block) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || ready_.size() < BLOCKS_AHEAD; });
  if (stopped_) return false;
  if (block.records > 0) ready_.push_back(std::move(block));
  block = Block{};
  lock.unlock();
  changed_.notify_all();
  return true;
}

// The next block into block; false when there is none. When the source failed, the consumer
// fails too instead of seeing the records end, so that it keeps nothing of a partial read.
bool RecordRelay::take(Block& block) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
  if (source_failed_) throw std::runtime_error("the records could not be read to the end");
  if (ready_.empty()) return false;
  block = std::move(ready_.front());
  ready_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return true;
}

}  // namespace stimmwaage::cache
