#include "scrape/coalition_fan_out.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

namespace stimmwaage::scrape {
namespace {

constexpr std::size_t SLOTS = 8;
constexpr std::size_t LEFT = std::numeric_limits<std::size_t>::max();

}  // namespace

CoalitionFanOut::Reader::~Reader() {
  if (shared_ != nullptr) shared_->leave(index_);
}

CoalitionFanOut::Reader::Reader(Reader&& other) noexcept
    : shared_(std::exchange(other.shared_, nullptr)), index_(other.index_) {}

std::size_t CoalitionFanOut::Reader::size() const { return shared_->source_.size(); }

void CoalitionFanOut::Reader::for_each_block(const BlockVisitor& visit) const { shared_->read(index_, visit); }

CoalitionFanOut::CoalitionFanOut(const CoalitionSource& source, std::size_t readers)
    : source_(source), slots_(SLOTS), slot_rows_(SLOTS, 0), positions_(readers, 0) {
  producer_ = std::thread([this] { produce(); });
}

CoalitionFanOut::~CoalitionFanOut() {
  {
    const std::lock_guard lock(mutex_);
    std::fill(positions_.begin(), positions_.end(), LEFT);
  }
  changed_.notify_all();
  producer_.join();
}

CoalitionFanOut::Reader CoalitionFanOut::reader(std::size_t index) { return Reader(*this, index); }

bool CoalitionFanOut::every_reader_left() const {
  return std::all_of(positions_.begin(), positions_.end(), [](std::size_t at) { return at == LEFT; });
}

// The slot of the next block still holds the block SLOTS before it until every reader passed it.
bool CoalitionFanOut::slot_free() const {
  const std::size_t slowest = *std::min_element(positions_.begin(), positions_.end());
  return slowest == LEFT || published_ < slowest + SLOTS;
}

void CoalitionFanOut::produce() {
  try {
    source_.take_each_block([this](std::vector<CoalitionRow>& rows, std::size_t count) { publish(rows, count); });
  } catch (const Stopped&) {
    // Nobody reads any more.
  } catch (...) {
    const std::lock_guard lock(mutex_);
    error_ = std::current_exception();
  }
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

void CoalitionFanOut::publish(std::vector<CoalitionRow>& rows, std::size_t count) {
  std::size_t slot = 0;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return slot_free() || every_reader_left(); });
    if (every_reader_left()) throw Stopped{};
    slot = published_ % SLOTS;
  }
  // No reader looks at this slot until the block is published. The block is taken by swapping
  // lists: the source fills the slot's earlier list next, its rows' texts reused.
  slots_[slot].swap(rows);
  {
    const std::lock_guard lock(mutex_);
    slot_rows_[slot] = count;
    ++published_;
  }
  changed_.notify_all();
}

void CoalitionFanOut::read(std::size_t index, const CoalitionSource::BlockVisitor& visit) {
  for (std::size_t block = 0;; ++block) {
    std::size_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return block < published_ || done_; });
      if (block >= published_) {
        if (error_) std::rethrow_exception(error_);
        return;
      }
      slot = block % SLOTS;
    }
    // The slot stays as it is while this reader's position has not passed it.
    visit(std::span<const CoalitionRow>(slots_[slot].data(), slot_rows_[slot]));
    {
      const std::lock_guard lock(mutex_);
      positions_[index] = block + 1;
    }
    changed_.notify_all();
  }
}

void CoalitionFanOut::leave(std::size_t index) {
  {
    const std::lock_guard lock(mutex_);
    positions_[index] = LEFT;
  }
  changed_.notify_all();
}

}  // namespace stimmwaage::scrape
