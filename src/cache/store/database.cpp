/*
 * Opens the poll database and runs queries on it; connect may create the file, while
 * connect_existing insists that it is already there.
 */
#include "cache/store/database.hpp"

#include <filesystem>

namespace stimmwaage::cache {

support::Database connect(const RuntimePaths& paths) {
  return support::Database(paths.database_path, support::Database::Mode::read_write_create);
}

void require_database(const RuntimePaths& paths) {
  if (!std::filesystem::exists(paths.database_path)) {
    throw MissingDatabaseError("Missing database: " + paths.database_path.string());
  }
}

support::Database connect_existing(const RuntimePaths& paths) {
  // The test has to come first, since connect opens in a mode that creates a missing file.
  require_database(paths);
  return connect(paths);
}

std::vector<support::Row> rows(support::Database& db, std::string_view sql,
                               const std::vector<support::Value>& params) {
  return db.query(sql, params);
}

}  // namespace stimmwaage::cache
