#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/line_end.hpp"
#include "support/table.hpp"

namespace stimmwaage::support {

// CSV text of a table: header line, comma separator, quoting only where needed, empty fields
// for missing values, and a numeric column with any missing value (or any real) written as reals
// throughout. A row whose one field is empty is written "" so that it is not a blank line. A
// table without columns is a single line end. Throws std::invalid_argument when a row's width
// differs from the number of columns.
std::string csv_text(const Table& table, std::string_view line_end = LINE_END);

// Appends one field as csv_text writes it: bare, or in double quotes with inner ones doubled
// when it holds a comma, a double quote or a line break. For writers that stream their rows.
void append_csv_field(std::string& out, std::string_view field);

// The same field written to out, which has room for 2 * field.size() + 2 characters; returns
// the end of what it wrote. For writers that assemble whole lines before appending them.
char* write_csv_field(char* out, std::string_view field);

// Writes csv_text of the table, replacing the file atomically.
void write_csv(const std::filesystem::path& path, const Table& table);

// RFC 4180 reader: records of fields, quotes undone; accepts LF, CR LF and CR line ends and a
// missing final line end; skips a leading byte-order mark and blank lines. Line breaks inside
// quoted fields are kept as they are. Throws std::runtime_error when a quoted field is not closed.
std::vector<std::vector<std::string>> parse_csv(std::string_view text);

}  // namespace stimmwaage::support
