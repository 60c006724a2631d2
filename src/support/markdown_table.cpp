/*
 * Lays out a Table as padded Markdown in two passes: the first turns the values into text and
 * finds each column's width, the second pads and frames the lines. The width is measured over the
 * header and the cells before any line is built, because framed_line relies on it.
 */
#include "support/markdown_table.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace stimmwaage::support {
namespace {

// Widths count characters, not bytes, so that umlauts line up.
std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ü", two bytes long,
    // counts as one.
    return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
  }));
}

std::string framed_line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) {
      line += " | ";
    }
    line += cells[i];
    // The subtraction is unsigned, so widths[i] must not be below the cell's count; width 5 and
    // "abc" give two spaces.
    line.append(widths[i] - character_count(cells[i]), ' ');
  }
  line += " |";
  return line;
}

}  // namespace

std::vector<std::string> markdown_table_lines(const Table& table) {
  if (table.rows.empty() || table.columns.empty()) {
    return {"_No rows._"};
  }
  std::vector<std::vector<std::string>> texts;
  std::vector<std::size_t> widths;
  for (const std::string& column : table.columns) {
    widths.push_back(character_count(column));
  }
  for (const auto& row : table.rows) {
    std::vector<std::string>& cells = texts.emplace_back();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      // A short row is filled up with empty texts; values beyond the last column are left out.
      cells.push_back(i < row.size() ? value_text(row[i]) : std::string());
      widths[i] = std::max(widths[i], character_count(cells.back()));
    }
  }
  std::vector<std::string> rule;
  for (std::size_t width : widths) {
    rule.emplace_back(width, '-');
  }
  std::vector<std::string> lines{framed_line(table.columns, widths), framed_line(rule, widths)};
  for (const auto& cells : texts) {
    lines.push_back(framed_line(cells, widths));
  }
  return lines;
}

std::string markdown_table(const Table& table) {
  const std::vector<std::string> lines = markdown_table_lines(table);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace stimmwaage::support
