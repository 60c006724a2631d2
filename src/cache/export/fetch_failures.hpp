#pragma once

#include <filesystem>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

inline constexpr std::string_view FETCH_FAILURES_FILE_NAME = "fetch_failures.csv";

// The failed fetches of the last scrape run, one record per CSV line after the header, with
// the header's columns as members (all texts). An empty array when the file does not exist;
// when it cannot be read or parsed, one record naming the file and the error.
support::Json read_fetch_failures(const std::filesystem::path& csv_file);

}  // namespace stimmwaage::cache
