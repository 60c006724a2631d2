#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/line_end.hpp"
#include "support/table.hpp"

namespace stimmwaage::support {

// CSV text of a table: header line, comma separator, quoting only where needed, empty fields
// for missing values, and a numeric column with any missing value written as reals throughout.
std::string csv_text(const Table& table, std::string_view line_end = LINE_END);

// Writes csv_text of the table, replacing the file atomically.
void write_csv(const std::filesystem::path& path, const Table& table);

// RFC 4180 reader: records of fields, quotes undone; accepts LF and CR LF line ends.
std::vector<std::vector<std::string>> parse_csv(std::string_view text);

}  // namespace stimmwaage::support
