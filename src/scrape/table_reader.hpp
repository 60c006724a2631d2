#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scrape/html_table_reader.hpp"

namespace stimmwaage::scrape {

// A table as the normalisers read it: one name per column and, per body row, one cleaned text
// per column (empty for an empty cell). Body rows are numbered from 0 in this order.
struct StructuredTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

// One text per column: a single header text cleaned; several joined by " | " without the empty
// ones, the placeholders and repeats.
std::vector<std::string> flatten_columns(const std::vector<ColumnHeader>& columns);

// One table as the normalisers read it (the cell texts are taken from the table, not copied).
StructuredTable structured_table(HtmlTable table);

// The page's tables in reading order; empty when it has none or cannot be read as a whole.
std::vector<StructuredTable> read_tables(std::string_view html);
// The same for a page already parsed (the scrape run parses each page once for all its views).
std::vector<StructuredTable> read_tables(const support::HtmlDocument& document);

// The raw view of one table: its rows of cell texts as they stand in the markup.
using RawTableRows = std::vector<std::vector<std::string>>;

// The raw view lists at most this many cells for a page (a page of 20,000 polls has 280,000);
// from the table where the count is passed on, tables are listed without rows.
inline constexpr std::size_t MAX_RAW_PAGE_CELLS = 500'000;

// One entry per table element in document order, nested tables included (their rows also
// appear in the tables around them, down to MAX_LISTED_NESTING levels); spans are not expanded.
std::vector<RawTableRows> raw_table_rows_from_html(std::string_view html);
std::vector<RawTableRows> raw_table_rows_from_html(const support::HtmlDocument& document);

// The raw view together with where it was read from: each table's element and the tr element of
// each listed row, as they stand in the document (valid as long as it lives).
struct RawTableView {
  std::vector<RawTableRows> tables;
  std::vector<support::HtmlElement> table_elements;
  std::vector<std::vector<support::HtmlElement>> row_elements;
};
RawTableView raw_table_view(const support::HtmlDocument& document);

}  // namespace stimmwaage::scrape
