#include "cache/store/database.hpp"

namespace stimmwaage::cache {

support::Database connect(const RuntimePaths& paths) {
  return support::Database(paths.DB_PATH, support::Database::Mode::read_write_create);
}

std::vector<support::Row> rows(support::Database& db, std::string_view sql,
                               const std::vector<support::Value>& params) {
  return db.query(sql, params);
}

}  // namespace stimmwaage::cache
