#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// Hands out a run's coalition rows in their order, a block at a time. The rows of a large run
// outnumber what memory should hold, so writers take them from a source, never as a list.
class CoalitionSource {
 public:
  using BlockVisitor = std::function<void(std::span<const CoalitionRow>)>;

  virtual ~CoalitionSource() = default;
  virtual std::size_t size() const = 0;
  bool empty() const { return size() == 0; }
  // Every row once, in order, in blocks that are never empty. A block is only valid during
  // the call that receives it.
  virtual void for_each_block(const BlockVisitor& visit) const = 0;
  // The same blocks, each in a list that the receiver may swap for one of its own (its rows,
  // whatever their number, are overwritten by later blocks): a receiver that keeps blocks keeps
  // them without a copy. Only the first count rows of the list belong to the block. Sources
  // that make their rows as they go hand over their own lists; others hand over copies of at
  // most TAKEN_BLOCK_ROWS rows.
  using BlockTaker = std::function<void(std::vector<CoalitionRow>& rows, std::size_t count)>;
  static constexpr std::size_t TAKEN_BLOCK_ROWS = 4096;
  virtual void take_each_block(const BlockTaker& take) const {
    std::vector<CoalitionRow> rows;
    for_each_block([&](std::span<const CoalitionRow> block) {
      for (std::size_t start = 0; start < block.size(); start += TAKEN_BLOCK_ROWS) {
        const std::span<const CoalitionRow> part = block.subspan(start, std::min(TAKEN_BLOCK_ROWS, block.size() - start));
        if (rows.size() < part.size()) rows.resize(part.size());
        std::copy(part.begin(), part.end(), rows.begin());
        take(rows, part.size());
      }
    });
  }
  // The same rows one at a time.
  void for_each(const std::function<void(const CoalitionRow&)>& visit) const {
    for_each_block([&visit](std::span<const CoalitionRow> block) {
      for (const CoalitionRow& row : block) visit(row);
    });
  }
};

// Rows already in a list.
class CoalitionList final : public CoalitionSource {
 public:
  explicit CoalitionList(const std::vector<CoalitionRow>& rows) : rows_(rows) {}
  std::size_t size() const override { return rows_.size(); }
  void for_each_block(const BlockVisitor& visit) const override {
    if (!rows_.empty()) visit(rows_);
  }

 private:
  const std::vector<CoalitionRow>& rows_;
};

}  // namespace stimmwaage::scrape
