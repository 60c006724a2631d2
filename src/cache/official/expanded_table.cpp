/*
 * Flattens an HTML table into rows of cell texts, copying spanning cells into the columns and rows
 * they cover. The rows go through one builder in document order, because a cell's column depends
 * on the spans that earlier rows left behind. Within a row, waiting spans and the row's own cells
 * are placed strictly from left to right, so the length reached so far is the next column. A spent
 * budget or a crossed bound discards the whole grid, not just its tail.
 */
#include "cache/official/expanded_table.hpp"

#include <map>
#include <utility>

#include "cache/official/official_text.hpp"
#include "scrape/html_table_reader.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::cache {
namespace {

bool is_cell(const support::HtmlElement& element) { return element.is("td") || element.is("th"); }

// A text waiting for the rows below the cell that spans them.
struct PendingSpan {
  std::string text;
  int rows_left = 0;
};

// Lays the rows out one after another, with the spans still to fill keyed by row and column.
class GridBuilder {
 public:
  explicit GridBuilder(ExpansionBudget& budget) : budget_(budget) {}

  // False once the grid has grown beyond its bounds or the budget is spent.
  bool add_row(const support::HtmlElement& tr) {
    std::vector<std::string> row;
    const std::vector<support::HtmlElement> below = tr.descendants();
    if (!budget_.spend(below.size())) return false;
    for (const support::HtmlElement& cell : below) {
      if (!is_cell(cell)) continue;
      // Spans from above come first, so that the cell starts at the first column they leave free.
      if (!take_pending(row)) return false;
      if (!budget_.spend(cell.descendants().size())) return false;
      const std::string text = official_cell_text(cell);
      if (!budget_.spend(text.size())) return false;
      const int colspan = official_span(cell.attribute("colspan"), scrape::MAX_COLSPAN);
      const int rowspan = official_span(cell.attribute("rowspan"), scrape::MAX_ROWSPAN);
      for (int copy = 0; copy < colspan; ++copy) {
        // Keyed before the text is placed, while the row's length is still this copy's column. A
        // cell at row 0, column 1 with colspan 2 and rowspan 3 leaves {1, 1} and {1, 2}, each with
        // 2 rows to fill. A rowspan of 0 or 1 leaves nothing.
        if (rowspan > 1) pending_[{row_index_ + 1, row.size()}] = {text, rowspan - 1};
        if (!place(row, text)) return false;
      }
    }
    if (!take_pending(row)) return false;
    // Spans left at this row lie beyond a gap and are never placed.
    pending_.erase(pending_.begin(), pending_.lower_bound({row_index_ + 1, 0}));
    // Counts a tr even when it adds no row to the grid, as spans run over the table's rows and not
    // the grid's.
    ++row_index_;
    if (!row.empty()) grid_.push_back(std::move(row));
    return true;
  }

  TableGrid take() { return std::move(grid_); }

 private:
  bool take_pending(std::vector<std::string>& row) {
    for (auto found = pending_.find({row_index_, row.size()}); found != pending_.end();
         found = pending_.find({row_index_, row.size()})) {
      PendingSpan span = std::move(found->second);
      pending_.erase(found);
      // Passed on one row at a time, again under the column reached before the text is added.
      if (span.rows_left > 1) pending_[{row_index_ + 1, row.size()}] = {span.text, span.rows_left - 1};
      if (!place(row, std::move(span.text))) return false;
    }
    return true;
  }

  bool place(std::vector<std::string>& row, std::string text) {
    text_bytes_ += text.size();
    if (row.size() >= MAX_GRID_COLUMNS || ++cells_ > MAX_GRID_CELLS || text_bytes_ > MAX_GRID_TEXT_BYTES) {
      return false;
    }
    row.push_back(std::move(text));
    return true;
  }

  ExpansionBudget& budget_;
  std::size_t row_index_ = 0;
  std::map<std::pair<std::size_t, std::size_t>, PendingSpan> pending_;
  TableGrid grid_;
  std::size_t cells_ = 0;
  std::size_t text_bytes_ = 0;
};

}  // namespace

std::string official_cell_text(support::HtmlElement cell) {
  return collapse_white_space_runs(cell.text());
}

int official_span(const std::optional<std::string>& attribute, int cap) {
  if (attribute) {
    const std::string_view digits = support::trim_unicode_space(*attribute);
    // An empty text has no character other than 0 either, so it is ruled out first; "0" and "00"
    // give 0.
    if (!digits.empty() && digits.find_first_not_of('0') == std::string_view::npos) return 0;
  }
  if (!attribute) return scrape::span_value(std::nullopt, cap);
  return scrape::span_value(std::string_view(*attribute), cap);
}

TableGrid expanded_html_table(support::HtmlElement table) {
  ExpansionBudget budget;
  return expanded_html_table(table, budget);
}

TableGrid expanded_html_table(support::HtmlElement table, ExpansionBudget& budget) {
  GridBuilder builder(budget);
  const std::vector<support::HtmlElement> rows = table.descendants_by_tag("tr");
  if (!budget.spend(rows.size())) return {};
  for (const support::HtmlElement& tr : rows) {
    if (!builder.add_row(tr)) return {};
  }
  return builder.take();
}

}  // namespace stimmwaage::cache
