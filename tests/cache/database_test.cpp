/*
 * Checks that connect creates a missing database file but not a missing data folder, for which it
 * throws. The first test also sends a bound parameter through rows and reads the result by column
 * name.
 */
#include "cache/store/database.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

TEST(DatabaseTest, ConnectCreatesAMissingFileAndRowsAreAddressedByName) {
  testing::TempDir dir;
  const RuntimePaths paths = runtime_paths_for(dir.path());
  std::filesystem::create_directory(paths.data_dir);
  auto db = connect(paths);
  EXPECT_TRUE(std::filesystem::exists(paths.database_path));
  db.exec("CREATE TABLE t (name TEXT, share REAL, note TEXT)");
  db.exec("INSERT INTO t VALUES ('SPD', 16.0, NULL), ('AfD', 20.5, 'x')");
  const auto result = rows(db, "SELECT note, name FROM t WHERE share > ? ORDER BY name", {support::Value{10.0}});
  ASSERT_EQ(result.size(), 2u);
  // Columns keep the order of the SELECT, not that of the table.
  EXPECT_EQ(result[0].columns(), (std::vector<std::string>{"note", "name"}));
  EXPECT_EQ(std::get<std::string>(result[0]["name"]), "AfD");
  // Row 1 is SPD, whose note was stored as NULL.
  EXPECT_TRUE(support::is_missing(result[1]["note"]));
}

TEST(DatabaseTest, ConnectFailsWhenTheDataFolderIsMissing) {
  testing::TempDir dir;
  EXPECT_THROW(connect(runtime_paths_for(dir / "absent")), std::runtime_error);
}

}  // namespace
}  // namespace stimmwaage::cache
