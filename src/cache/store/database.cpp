#include "cache/store/database.hpp"

#include <filesystem>

namespace stimmwaage::cache {

support::Database connect(const RuntimePaths& paths) {
  return support::Database(paths.DB_PATH, support::Database::Mode::read_write_create);
}

void require_database(const RuntimePaths& paths) {
  if (!std::filesystem::exists(paths.DB_PATH)) {
    throw MissingDatabaseError("Missing database: " + paths.DB_PATH.string());
  }
}

support::Database connect_existing(const RuntimePaths& paths) {
  require_database(paths);
  return connect(paths);
}

std::vector<support::Row> rows(support::Database& db, std::string_view sql,
                               const std::vector<support::Value>& params) {
  return db.query(sql, params);
}

}  // namespace stimmwaage::cache
