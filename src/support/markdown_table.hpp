#pragma once

#include <string>
#include <vector>

#include "support/table.hpp"

namespace stimmwaage::support {

// A padded Markdown table: a header line, a rule and one line per row, each column as wide as
// its widest text counted in characters (so that umlauts line up); "_No rows._" for a table
// without rows or columns.
std::vector<std::string> markdown_table_lines(const Table& table);

// The same lines joined by "\n", without a final one.
std::string markdown_table(const Table& table);

}  // namespace stimmwaage::support
