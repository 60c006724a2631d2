#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

#include "cache/store/runtime_paths.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Opens the poll database read-write; a missing file is created empty, so callers that need
// the data test for the file first.
support::Database connect(const RuntimePaths& paths);

// The poll database file is not there: "Missing database: {DB_PATH}".
class MissingDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws MissingDatabaseError instead of creating an empty file, which later readers would
// take for a broken database.
void require_database(const RuntimePaths& paths);
support::Database connect_existing(const RuntimePaths& paths);

// All result rows of the query, addressable by column name in the query's order; SQL NULL
// becomes a missing value.
std::vector<support::Row> rows(support::Database& db, std::string_view sql,
                               const std::vector<support::Value>& params = {});

}  // namespace stimmwaage::cache
