/*
 * Turns a page's tables into two views: cleaned tables with one name per column, and raw rows of
 * cell texts with the elements they came from. The structured view converts what read_html_tables
 * returns. For the raw view, RawCollector walks the document once, recording cells as ranges of
 * one shared text and rows and tables as lists of indexes; result() then builds the strings. Both
 * passes have limits, beyond which tables keep their entry but lose their rows.
 */
#include "scrape/table_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "scrape/text_parsing.hpp"
#include "support/html_document.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::scrape {

namespace {

using support::HtmlElement;
using support::WalkStep;

// Repeats are compared after cleaning, so "SPD", "SPD " and "2021" give "SPD | 2021". A header of
// one text skips the filter and keeps even a text starting with "Unnamed".
std::string flatten_header(const ColumnHeader& header) {
  if (header.size() == 1) return clean_text(header.front());
  std::vector<std::string> parts;
  for (const std::string& text : header) {
    std::string cleaned = clean_text(text);
    if (cleaned.empty() || cleaned.starts_with("Unnamed")) continue;
    if (std::find(parts.begin(), parts.end(), cleaned) != parts.end()) continue;
    parts.push_back(std::move(cleaned));
  }
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += " | ";
    joined += part;
  }
  return joined;
}

// A half-open byte range of the collector's text_. The range of an outer cell covers those of the
// cells nested in it, so its text includes theirs.
struct RawCell {
  std::size_t text_begin = 0;
  std::size_t text_end = 0;
};

// The rows are indexes into the collector's rows_. Once complete is false, result() lists the
// table without rows, even those already registered.
struct RawTable {
  HtmlElement element;
  std::vector<std::size_t> rows;
  bool complete = true;
};

enum class RawKind { table, row, cell, other };

// Every table lists the rows inside it and every row the cells inside it, down to the listed
// nesting depth, so nesting multiplies the entries; past the page bounds the tables still open,
// and all later ones, are given no rows rather than an unbounded list.
class RawCollector final : public support::HtmlVisitor {
 public:
  WalkStep open(HtmlElement element) override {
    const std::string_view tag = element.tag();
    // Nothing is pushed on open_ here, so close must not be called for a skipped element; it pops
    // one entry per call.
    if (tag == "script" || tag == "style") return WalkStep::skip;
    if (tag == "table") {
      open_.push_back(RawKind::table);
      open_tables_.push_back(tables_.size());
      tables_.emplace_back().element = element;
      // Reaching the bound marks just the tables open at that moment, so a table opened later has
      // to be marked here.
      if (exhausted_) tables_.back().complete = false;
    } else if (tag == "tr") {
      open_.push_back(RawKind::row);
      open_rows_.push_back(rows_.size());
      rows_.emplace_back();
      row_elements_.push_back(element);
      for (std::size_t table : innermost(open_tables_)) {
        if (!register_entry(tables_[table].rows, rows_.size() - 1)) break;
      }
    } else if (tag == "td" || tag == "th") {
      open_.push_back(RawKind::cell);
      open_cells_.push_back(cells_.size());
      cells_.push_back({text_.size(), text_.size()});
      for (std::size_t row : innermost(open_rows_)) {
        if (!register_entry(rows_[row], cells_.size() - 1)) break;
      }
    } else {
      open_.push_back(RawKind::other);
    }
    return WalkStep::enter;
  }

  void close(HtmlElement /*element*/) override {
    const RawKind done = open_.back();
    open_.pop_back();
    if (done == RawKind::table) open_tables_.pop_back();
    if (done == RawKind::row) open_rows_.pop_back();
    if (done == RawKind::cell) {
      cells_[open_cells_.back()].text_end = text_.size();
      open_cells_.pop_back();
    }
  }

  void text(std::string_view piece) override {
    if (open_cells_.empty()) return;
    piece = support::trim_unicode_space(piece);
    if (piece.empty()) return;
    // The separator falls inside the range of a cell that has just opened: after "SPD", a cell "30
    // %" covers bytes 3 to 8, " 30 %", and cell_text trims the leading space.
    if (!text_.empty()) text_ += ' ';
    text_ += piece;
  }

  RawTableView result() {
    RawTableView out;
    std::vector<std::optional<std::string>> texts(cells_.size());
    std::size_t text_bytes = 0;
    std::size_t listed_cells = 0;
    // Text is counted again for every listing of a cell, since each listing puts another string
    // into the output. The totals never shrink, so once one is passed, later tables stay empty
    // too.
    const auto beyond_bounds = [&] { return text_bytes > MAX_PAGE_TEXT_BYTES || listed_cells > MAX_RAW_PAGE_CELLS; };
    // How often each cell could still be listed: the last listing takes its text, the others copy it.
    std::vector<std::uint32_t> listings(cells_.size());
    // A cell of a table nested in another table's cell counts three times when both levels are
    // listed: in the outer table through the outer and the inner row, and in the inner table. Two
    // listings copy its text, the third moves it.
    for (const RawTable& table : tables_) {
      for (std::size_t row : table.rows) {
        for (std::size_t cell : rows_[row]) ++listings[cell];
      }
    }
    for (const RawTable& table : tables_) {
      RawTableRows rows;
      std::vector<HtmlElement> elements;
      for (std::size_t row : table.rows) {
        if (!table.complete || beyond_bounds()) break;
        // Skipping the row before its element is stored keeps rows and elements parallel, so one
        // index serves both.
        if (rows_[row].empty()) continue;
        elements.push_back(row_elements_[row]);
        std::vector<std::string> cells;
        for (std::size_t cell : rows_[row]) {
          if (!texts[cell]) texts[cell] = cell_text(cell);
          text_bytes += texts[cell]->size();
          if (--listings[cell] == 0) {
            cells.push_back(std::move(*texts[cell]));
          } else {
            cells.push_back(*texts[cell]);
          }
        }
        listed_cells += cells.size();
        rows.push_back(std::move(cells));
      }
      // Checked again after the loop, because the table's last row may be the one that passes a
      // bound; a table is listed whole or without rows.
      if (!table.complete || beyond_bounds()) {
        rows.clear();
        elements.clear();
      }
      out.tables.push_back(std::move(rows));
      out.table_elements.push_back(table.element);
      out.row_elements.push_back(std::move(elements));
    }
    return out;
  }

 private:
  // The open elements that an entry is listed in: its own and those of the listed nesting
  // levels around it.
  static std::span<const std::size_t> innermost(const std::vector<std::size_t>& open) {
    const std::size_t listed = std::min(open.size(), MAX_LISTED_NESTING + 1);
    return std::span<const std::size_t>(open).last(listed);
  }

  // False once the page bound is reached.
  bool register_entry(std::vector<std::size_t>& list, std::size_t entry) {
    // Row and cell entries share this count, and an entry listed at several levels counts at each.
    // Exactly MAX_PAGE_CELLS entries are accepted; the next one sets exhausted_, and tables
    // already closed keep their rows.
    if (!exhausted_ && ++registered_ > MAX_PAGE_CELLS) {
      exhausted_ = true;
      for (std::size_t table : open_tables_) tables_[table].complete = false;
    }
    if (exhausted_) return false;
    list.push_back(entry);
    return true;
  }

  std::string cell_text(std::size_t cell) const {
    const RawCell& range = cells_[cell];
    const std::string_view text =
        std::string_view(text_).substr(range.text_begin, range.text_end - range.text_begin);
    return clean_text(support::trim_unicode_space(text));
  }

  std::string text_;  // the trimmed text pieces inside cells, joined by single spaces
  std::vector<RawCell> cells_;
  std::vector<std::vector<std::size_t>> rows_;
  std::vector<HtmlElement> row_elements_;  // the tr element of each row
  std::vector<RawTable> tables_;
  std::vector<RawKind> open_;
  std::vector<std::size_t> open_tables_;
  std::vector<std::size_t> open_rows_;
  std::vector<std::size_t> open_cells_;
  std::size_t registered_ = 0;
  bool exhausted_ = false;
};

}  // namespace

std::vector<std::string> flatten_columns(const std::vector<ColumnHeader>& columns) {
  std::vector<std::string> out;
  out.reserve(columns.size());
  for (const ColumnHeader& header : columns) out.push_back(flatten_header(header));
  return out;
}

std::vector<StructuredTable> read_tables(std::string_view html) {
  return read_tables(support::HtmlDocument::parse(html));
}

StructuredTable structured_table(HtmlTable table) {
  StructuredTable structured;
  structured.columns = flatten_columns(table.columns);
  structured.rows.reserve(table.rows.size());
  // No row or cell is dropped, so row and column numbers stay those of the HtmlTable; a missing
  // cell becomes an empty text.
  for (auto& row : table.rows) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (std::optional<std::string>& cell : row) {
      if (cell) clean_text_in_place(*cell);
      cells.push_back(cell ? std::move(*cell) : std::string());
    }
    structured.rows.push_back(std::move(cells));
  }
  return structured;
}

std::vector<StructuredTable> read_tables(const support::HtmlDocument& document) {
  std::optional<std::vector<HtmlTable>> tables = read_html_tables(document);
  if (!tables) return {};
  std::vector<StructuredTable> out;
  out.reserve(tables->size());
  for (HtmlTable& table : *tables) out.push_back(structured_table(std::move(table)));
  return out;
}

std::vector<RawTableRows> raw_table_rows_from_html(std::string_view html) {
  // The parsed document is a temporary, which suffices because the result holds strings and no
  // elements.
  return raw_table_rows_from_html(support::HtmlDocument::parse(html));
}

std::vector<RawTableRows> raw_table_rows_from_html(const support::HtmlDocument& document) {
  return raw_table_view(document).tables;
}

// The returned elements belong to the document, so the caller must keep it alive while using them.
RawTableView raw_table_view(const support::HtmlDocument& document) {
  RawCollector collector;
  document.walk(collector);
  return collector.result();
}

}  // namespace stimmwaage::scrape
