#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace stimmwaage::support {

// A result row whose values can be addressed by position or by column name.
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values);
  const std::vector<std::string>& columns() const { return *columns_; }
  const std::vector<Value>& values() const { return values_; }
  const Value& operator[](std::size_t index) const { return values_.at(index); }
  // Throws std::out_of_range for a column the query did not select.
  const Value& operator[](std::string_view column) const;

 private:
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<Value> values_;
};

// A column of the current result row without a copy of its text, which stays valid until
// the statement steps again or is reset.
using ValueView = std::variant<std::monostate, std::int64_t, double, std::string_view>;

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds a 1-based parameter; text is copied.
  void bind(int index, const Value& value);
  void bind_null(int index);
  void bind_int(int index, std::int64_t value);
  void bind_real(int index, double value);
  // The text is not copied: it must stay alive until the parameter is bound again or the
  // statement is gone. Meant for bulk inserts from records that outlive the statement.
  void bind_static_text(int index, std::string_view text);
  // Runs one step; true while a result row is available.
  bool step();
  void reset();
  Value column(int index) const;
  ValueView column_view(int index) const;
  int column_count() const;
  std::string column_name(int index) const;

 private:
  [[noreturn]] void fail(std::string_view what) const;
  void check_bind(int code, int index) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// One connection, closed when the object goes. Errors throw std::runtime_error with
// SQLite's own message.
class Database {
 public:
  // single_thread_write is read_write_create for a connection that only ever one thread uses
  // at a time: it skips the connection's own mutex, which bulk writes otherwise take and drop
  // on every call.
  enum class Mode { read_write_create, read_only, single_thread_write };
  explicit Database(const std::filesystem::path& path, Mode mode = Mode::read_write_create);
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  // Runs a query and returns all its rows; SQL NULL becomes a missing value.
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {});
  // Closes now and reports a failure (for example a statement still open), unlike the
  // destructor; afterwards the object holds no connection.
  void close();
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* require_open() const;

  sqlite3* db_ = nullptr;
};

}  // namespace stimmwaage::support
