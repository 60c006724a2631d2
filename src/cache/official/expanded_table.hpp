#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/html_document.hpp"

namespace stimmwaage::cache {

// A table as a plain grid of cell texts, spans resolved; rows may differ in length and none
// is empty.
using TableGrid = std::vector<std::vector<std::string>>;

// Official result tables are a few dozen rows and columns; a grid beyond these bounds comes
// from a broken or hostile page and is read as empty, so that it cannot exhaust memory.
inline constexpr std::size_t MAX_GRID_COLUMNS = 10'000;
inline constexpr std::size_t MAX_GRID_CELLS = 2'000'000;
inline constexpr std::size_t MAX_GRID_TEXT_BYTES = std::size_t{64} << 20;
// The work that reading the tables of one page may take, in elements walked and text bytes
// read. Cells include the cells of tables nested in them, so deeply nested markup would
// otherwise cost far more than its size.
inline constexpr std::size_t MAX_PAGE_WORK = 10'000'000;

class ExpansionBudget {
 public:
  explicit ExpansionBudget(std::size_t units = MAX_PAGE_WORK) : left_(units) {}
  // False, and exhausted from then on, once the units are more than what is left.
  bool spend(std::size_t units) {
    if (exhausted_ || units > left_) {
      exhausted_ = true;
      return false;
    }
    left_ -= units;
    return true;
  }
  bool exhausted() const { return exhausted_; }

 private:
  std::size_t left_;
  bool exhausted_ = false;
};

// The text nodes below the cell, each trimmed, the empty ones left out, joined by blanks and
// with every run of white space collapsed to one blank.
std::string official_cell_text(support::HtmlElement cell);

// A span attribute as a whole number: 1 when missing, empty or not a number, 0 for zero (the
// cell then takes no column), capped as browsers cap spans.
int official_span(const std::optional<std::string>& attribute, int cap);

// Every row of the table (the rows of tables nested in it included) with its cells in
// document order; a cell spanning columns or rows is copied into each of them. A spanned-in
// cell that would only follow a gap at the end of its row is not placed. A table beyond the
// grid bounds, or beyond what is left of the page's budget, gives an empty grid.
TableGrid expanded_html_table(support::HtmlElement table);
TableGrid expanded_html_table(support::HtmlElement table, ExpansionBudget& budget);

}  // namespace stimmwaage::cache
