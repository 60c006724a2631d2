#include "support/sqlite.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::support {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class SqliteTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::filesystem::path db_path = dir / "test.sqlite";
};

TEST_F(SqliteTest, BoundValuesComeBackWithTheirOwnTypes) {
  Database db(db_path);
  db.exec("CREATE TABLE t (a, b, c, d)");
  const std::int64_t big = std::numeric_limits<std::int64_t>::min();
  db.query("INSERT INTO t VALUES (?, ?, ?, ?)",
           {Value{}, Value{big}, Value{4.9}, Value{std::string("Baden-Württemberg")}});
  const auto rows = db.query("SELECT a, b, c, d, typeof(a) AS ta FROM t");
  ASSERT_EQ(rows.size(), 1u);
  const Row& row = rows[0];
  EXPECT_TRUE(is_missing(row["a"]));
  EXPECT_EQ(std::get<std::string>(row["ta"]), "null");
  EXPECT_EQ(std::get<std::int64_t>(row["b"]), big);
  EXPECT_EQ(std::get<double>(row["c"]), 4.9);
  EXPECT_EQ(std::get<std::string>(row["d"]), "Baden-Württemberg");
  EXPECT_EQ(row.columns(), (std::vector<std::string>{"a", "b", "c", "d", "ta"}));
}

TEST_F(SqliteTest, TextKeepsEmbeddedZeroBytesAndEmptyTextIsNotNull) {
  Database db(db_path);
  db.exec("CREATE TABLE t (a, b)");
  const std::string with_zero("a\0b", 3);
  auto insert = db.prepare("INSERT INTO t VALUES (?, ?)");
  insert.bind(1, with_zero);
  insert.bind_static_text(2, std::string_view());
  EXPECT_FALSE(insert.step());
  const auto rows = db.query("SELECT a, b, b IS NULL AS b_null FROM t");
  EXPECT_EQ(std::get<std::string>(rows[0]["a"]), with_zero);
  EXPECT_EQ(std::get<std::string>(rows[0]["b"]), "");
  EXPECT_EQ(std::get<std::int64_t>(rows[0]["b_null"]), 0);
}

TEST_F(SqliteTest, RowsOfOneQueryShareOneColumnList) {
  Database db(db_path);
  const auto rows = db.query("SELECT 1 AS x UNION ALL SELECT 2");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(&rows[0].columns(), &rows[1].columns());
  EXPECT_EQ(std::get<std::int64_t>(rows[1][0]), 2);
  EXPECT_THROW(static_cast<void>(rows[0]["y"]), std::out_of_range);
}

TEST_F(SqliteTest, ReusedStatementTakesNewBindingsAfterReset) {
  Database db(db_path);
  db.exec("CREATE TABLE t (n INTEGER)");
  auto insert = db.prepare("INSERT INTO t VALUES (?)");
  for (std::int64_t n : {1, 2, 3}) {
    insert.bind_int(1, n);
    insert.step();
    insert.reset();
  }
  const auto rows = db.query("SELECT sum(n) AS total FROM t WHERE n > ?", {Value{std::int64_t{1}}});
  EXPECT_EQ(std::get<std::int64_t>(rows[0]["total"]), 5);
}

TEST_F(SqliteTest, ErrorsCarrySqlitesOwnMessage) {
  Database db(db_path);
  db.exec("CREATE TABLE t (x TEXT UNIQUE)");
  db.exec("INSERT INTO t VALUES ('a')");
  EXPECT_THAT([&] { db.exec("INSERT INTO t VALUES ('a')"); },
              ThrowsMessage<std::runtime_error>(HasSubstr("UNIQUE constraint failed: t.x")));
  auto insert = db.prepare("INSERT INTO t VALUES (?)");
  insert.bind(1, std::string("a"));
  EXPECT_THAT([&] { insert.step(); },
              ThrowsMessage<std::runtime_error>(HasSubstr("UNIQUE constraint failed: t.x")));
  EXPECT_THAT([&] { db.prepare("SELEKT 1"); },
              ThrowsMessage<std::runtime_error>(
                  ::testing::AllOf(HasSubstr("syntax error"), HasSubstr("SELEKT 1"))));
  EXPECT_THAT([&] { db.query("SELECT * FROM missing_table"); },
              ThrowsMessage<std::runtime_error>(HasSubstr("no such table: missing_table")));
}

TEST_F(SqliteTest, ReadOnlyOpenOfMissingFileFailsAndCreatesNothing) {
  EXPECT_THAT([&] { Database(db_path, Database::Mode::read_only); },
              ThrowsMessage<std::runtime_error>(HasSubstr("unable to open database file")));
  EXPECT_FALSE(std::filesystem::exists(db_path));
}

TEST_F(SqliteTest, ReadOnlyConnectionReadsButRefusesWrites) {
  {
    Database db(db_path);
    db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (7)");
  }
  Database db(db_path, Database::Mode::read_only);
  EXPECT_EQ(std::get<std::int64_t>(db.query("SELECT x FROM t")[0][0]), 7);
  EXPECT_THAT([&] { db.exec("INSERT INTO t VALUES (8)"); },
              ThrowsMessage<std::runtime_error>(HasSubstr("readonly")));
}

TEST_F(SqliteTest, CloseReportsAStatementStillOpenAndMovedFromHandlesAreClosed) {
  Database db(db_path);
  {
    auto statement = db.prepare("SELECT 1");
    EXPECT_THROW(db.close(), std::runtime_error);
  }
  Database moved = std::move(db);
  EXPECT_FALSE(db.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_THROW(db.exec("SELECT 1"), std::runtime_error);
  moved.close();
  EXPECT_FALSE(moved.is_open());
  EXPECT_NO_THROW(moved.close());
}

}  // namespace
}  // namespace stimmwaage::support
