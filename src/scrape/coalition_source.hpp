#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// Hands out a run's coalition rows one at a time, in their order. The rows of a large run
// outnumber what memory should hold, so writers take them from a source, never as a list.
class CoalitionSource {
 public:
  virtual ~CoalitionSource() = default;
  virtual std::size_t size() const = 0;
  bool empty() const { return size() == 0; }
  // The row handed to visit is only valid during the call.
  virtual void for_each(const std::function<void(const CoalitionRow&)>& visit) const = 0;
};

// Rows already in a list.
class CoalitionList final : public CoalitionSource {
 public:
  explicit CoalitionList(const std::vector<CoalitionRow>& rows) : rows_(rows) {}
  std::size_t size() const override { return rows_.size(); }
  void for_each(const std::function<void(const CoalitionRow&)>& visit) const override {
    for (const CoalitionRow& row : rows_) visit(row);
  }

 private:
  const std::vector<CoalitionRow>& rows_;
};

}  // namespace stimmwaage::scrape
