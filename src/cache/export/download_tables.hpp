#pragma once

#include <string_view>

#include "cache/store/runtime_paths.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The folder under the site folder that holds the tables offered for download.
inline constexpr std::string_view DOWNLOADS_FOLDER = "downloads";
inline constexpr std::string_view LATEST_POLLS_FILE = "latest_polls.csv";
inline constexpr std::string_view POLLING_AVERAGE_FILE = "polling_average.csv";
// A poll counts towards the average of the day it was published and of the 29 days after.
inline constexpr int AVERAGE_WINDOW_DAYS = 30;

// Writes the two download tables from the poll database, one line per party:
// - latest_polls.csv: each institute's newest dated poll per parliament, newest first;
// - polling_average.csv: per parliament and day, from its first to its last poll, the mean
//   over each institute's latest poll of the last 30 days, for every party one of them has.
void write_download_tables(const RuntimePaths& paths, support::Database& db);

}  // namespace stimmwaage::cache
