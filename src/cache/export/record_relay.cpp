#include "cache/export/record_relay.hpp"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <thread>
#include <variant>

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
    const Cell* cells = block_.cells.data() + next_record_ * relay_.columns_;
    for (std::size_t i = 0; i < relay_.columns_; ++i) {
      switch (cells[i].kind) {
        case Cell::Kind::integer: values[i] = cells[i].integer; break;
        case Cell::Kind::real: values[i] = cells[i].real; break;
        case Cell::Kind::text: values[i] = std::string_view(block_.texts).substr(cells[i].offset, cells[i].size); break;
        case Cell::Kind::null: values[i] = std::monostate{}; break;
      }
    }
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
    for (std::size_t i = 0; i < columns_; ++i) {
      Cell& cell = block.cells.emplace_back();
      const support::ValueView& value = values[i];
      if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        cell.kind = Cell::Kind::integer;
        cell.integer = *integer;
      } else if (const auto* real = std::get_if<double>(&value)) {
        cell.kind = Cell::Kind::real;
        cell.real = *real;
      } else if (const auto* text = std::get_if<std::string_view>(&value)) {
        // A text of 4 GB is no text of a poll; it is cut rather than wrapped around.
        cell.kind = Cell::Kind::text;
        cell.offset = block.texts.size();
        cell.size = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), UINT32_MAX));
        block.texts.append(text->substr(0, cell.size));
      }
    }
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
