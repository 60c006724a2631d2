#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/html_document.hpp"

namespace stimmwaage::scrape {

// Spans are capped as browsers cap them.
inline constexpr int MAX_COLSPAN = 1000;
inline constexpr int MAX_ROWSPAN = 65534;
// A table whose expanded grid would be larger than this is unreadable and left out, so that a
// hostile page cannot make the reader allocate without bound.
inline constexpr std::size_t MAX_TABLE_COLUMNS = 10'000;
inline constexpr std::size_t MAX_TABLE_CELLS = 10'000'000;
// The same bound for a whole page, whose many tables could otherwise add up without limit;
// a page beyond it is unreadable as a whole. A page of 20,000 polls needs 300,000 entries.
inline constexpr std::size_t MAX_PAGE_CELLS = 2'000'000;
inline constexpr std::size_t MAX_PAGE_TEXT_BYTES = std::size_t{16} << 20;
// A table counts the rows of the tables nested in it, and a row the cells of the tables nested
// in its cells, only this many levels of nesting deep: real pages nest a legend or a layout
// table a level or two, while thousands of levels would make every table list every row below
// it, work and memory growing with the square of the depth. Each nested table still lists its
// own rows.
inline constexpr std::size_t MAX_LISTED_NESTING = 4;

// The header texts of one column: a single text when the table has one header row (or none),
// else one text per header row, top first.
using ColumnHeader = std::vector<std::string>;

// One table as the reader hands it over: header rows recognised, spans expanded, every row
// padded to the table's width.
struct HtmlTable {
  std::vector<ColumnHeader> columns;
  // One entry per column. No value where the cell is empty, where a row is padded, and where a
  // row's own cells stop short of a spanned-in cell; otherwise the cell's text.
  std::vector<std::vector<std::optional<std::string>>> rows;
  // The table element and, per body row, the tr element it was read from, as they stand in the
  // document given to the reader (valid as long as that document lives).
  std::optional<support::HtmlElement> element;
  std::vector<support::HtmlElement> row_elements;
};

// The tables of the page in document order (a nested table after the one that contains it).
// No value when no table qualifies or the page as a whole is beyond the reader's bounds. The
// tables' elements point into the document, which must outlive them: a document about to go
// away (a temporary) is refused at compile time.
std::optional<std::vector<HtmlTable>> read_html_tables(const support::HtmlDocument& document);
std::optional<std::vector<HtmlTable>> read_html_tables(support::HtmlDocument&& document) = delete;

// The text of a span attribute: a whole number of at least 1, capped; anything else is 1.
int span_value(std::optional<std::string_view> text, int cap);

}  // namespace stimmwaage::scrape
