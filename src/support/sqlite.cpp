/*
 * Wraps SQLite connections, prepared statements and result rows, and turns SQLite's error codes
 * into std::runtime_error with the database file and an excerpt of the SQL. A Database opens the
 * connection and hands out Statements, which hold a plain pointer to it. A Statement is bound,
 * stepped until it reports no more rows, and reset before it is bound and run again.
 * Database::query does all of this in one call and copies the rows out, whereas column_view and
 * bind_static_text avoid copies and leave lifetimes to the caller.
 */
#include "support/sqlite.hpp"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace stimmwaage::support {

namespace {

// SQLite takes file names as UTF-8 on every platform.
std::string utf8_path(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Long statements (a whole schema) would drown the message; the start is enough to find it.
std::string sql_excerpt(std::string_view sql) {
  constexpr std::size_t limit = 200;
  if (sql.size() <= limit) return std::string(sql);
  return std::string(sql.substr(0, limit)) + "...";
}

// A file that cannot be opened or written because of its folder says so: SQLite's own
// words ("unable to open database file", "attempt to write a readonly database") name
// neither the file nor the cause.
std::string folder_hint(const std::filesystem::path& file, int code) {
  // Extended codes keep the primary code in their low byte: 526 & 0xff is 14, SQLITE_CANTOPEN.
  const int primary = code & 0xff;
  if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY && primary != SQLITE_IOERR) return {};
  // A bare file name has no parent path; its folder is the current one.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (::access(folder.c_str(), W_OK) != 0 && errno == EROFS) return " (the file system is read-only)";
  if (::access(folder.c_str(), W_OK) != 0) return " (folder is read-only)";
  return {};
}

// SQLite's message, led by the database file it is about.
// SQLite counts every allocation in shared statistics behind a global lock unless told not
// to before it starts; nothing here reads those statistics, and bulk writes allocate per row.
void configure_once() {
  // The local static runs this once per process, even when several threads open their first
  // database together. It has to come before the first open, which starts SQLite.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused harmlessly once SQLite has started
    return true;
  }();
  (void)configured;
}

// Reads the connection's most recent error, so it must be called before another SQLite call on
// that connection replaces it.
std::string error_text(sqlite3* db) {
  if (db == nullptr) return "out of memory";
  const char* file = sqlite3_db_filename(db, "main");
  std::string message = sqlite3_errmsg(db);
  // In-memory and temporary databases have no file name to put in front.
  if (file == nullptr || *file == '\0') return message;
  return fmt::format("{}: {}{}", file, message, folder_hint(file, sqlite3_extended_errcode(db)));
}

}  // namespace

Row::Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

const Value& Row::operator[](std::string_view column) const {
  // Names are compared exactly, including case, and when two columns share a name the first one
  // wins.
  const auto found = std::find(columns_->begin(), columns_->end(), column);
  if (found == columns_->end()) throw std::out_of_range(fmt::format("no column \"{}\" in row", column));
  return values_.at(static_cast<std::size_t>(found - columns_->begin()));
}

// Compiles only the first statement in the text; whatever follows it is not run. The length is
// passed, so the view needs no terminator.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (db_ == nullptr) throw std::runtime_error("database is closed");
  const int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (code != SQLITE_OK) {
    // The destructor does not run when a constructor throws, so the cleanup happens here;
    // finalizing a null statement does nothing.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw std::runtime_error(fmt::format("{} (in: {})", error_text(db_), sql_excerpt(sql)));
  }
  // SQLite accepts empty or comment-only text without an error but produces no statement for it.
  if (stmt_ == nullptr) throw std::runtime_error(fmt::format("no statement in: {}", sql_excerpt(sql)));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // Releases the statement held so far, which would leak once the pointer is overwritten.
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// Always throws, which is why step can end with a call to it and return nothing after it.
void Statement::fail(std::string_view what) const {
  const char* sql = stmt_ != nullptr ? sqlite3_sql(stmt_) : nullptr;
  throw std::runtime_error(fmt::format("{}{} (in: {})", what, error_text(db_),
                                       sql_excerpt(sql != nullptr ? sql : "")));
}

void Statement::check_bind(int code, int index) const {
  if (code != SQLITE_OK) fail(fmt::format("cannot bind parameter {}: ", index));
}

// Parameters count from 1, while result columns count from 0.
void Statement::bind(int index, const Value& value) {
  std::visit(
      [&](const auto& held) {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::monostate>) {
          bind_null(index);
        } else if constexpr (std::is_same_v<Held, std::int64_t>) {
          bind_int(index, held);
        } else if constexpr (std::is_same_v<Held, double>) {
          bind_real(index, held);
        } else {
          // SQLITE_TRANSIENT makes SQLite copy the text at once, so the value may be changed or
          // destroyed right after the call.
          check_bind(sqlite3_bind_text64(stmt_, index, held.data(), held.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8),
                     index);
        }
      },
      value);
}

void Statement::bind_null(int index) { check_bind(sqlite3_bind_null(stmt_, index), index); }

void Statement::bind_int(int index, std::int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value), index);
}

void Statement::bind_real(int index, double value) {
  check_bind(sqlite3_bind_double(stmt_, index, value), index);
}

void Statement::bind_static_text(int index, std::string_view text) {
  // An empty view may carry a null pointer, which SQLite would store as NULL, not as "".
  const char* data = text.data() != nullptr ? text.data() : "";
  // SQLITE_STATIC makes SQLite keep the pointer without copying. The bytes must stay alive and
  // unchanged until the parameter is bound anew or the statement is finalized.
  check_bind(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8), index);
}

// True means that a row is ready to be read, false that the statement has finished.
bool Statement::step() {
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  fail("");
}

// The result is ignored because it only repeats the failure of the last step, which step has
// already thrown. Bound values survive a reset.
void Statement::reset() { sqlite3_reset(stmt_); }

// Copies text out of SQLite's buffer, so the value remains valid after the next step.
Value Statement::column(int index) const {
  const ValueView view = column_view(index);
  if (const auto* text = std::get_if<std::string_view>(&view)) return std::string(*text);
  if (const auto* integer = std::get_if<std::int64_t>(&view)) return *integer;
  if (const auto* real = std::get_if<double>(&view)) return *real;
  return std::monostate{};
}

// A returned text view points into SQLite's own memory and is valid only until the statement is
// stepped, reset or finalized.
ValueView Statement::column_view(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_NULL:
      return std::monostate{};
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt_, index);
    default: {
      // Text and blobs both come back as their bytes.
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      // Asked for after the bytes, so that the size belongs to the form just fetched. A
      // zero-length blob comes back as a null pointer and becomes an empty view.
      const int size = sqlite3_column_bytes(stmt_, index);
      return bytes == nullptr ? std::string_view() : std::string_view(bytes, static_cast<std::size_t>(size));
    }
  }
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name != nullptr ? name : "";
}

Database::Database(const std::filesystem::path& path, Mode mode) {
  configure_once();
  int flags = mode == Mode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // Without its mutex a connection must not be used by two threads at the same time.
  if (mode == Mode::single_thread_write) flags |= SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(utf8_path(path).c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually hands over a handle even when opening fails. The message and the hint are
    // taken from it first, because closing it frees them.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    const std::string hint = folder_hint(path, db_ != nullptr ? sqlite3_extended_errcode(db_) : code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error(fmt::format("{}: cannot open ({}){}", utf8_path(path), message, hint));
  }
  // Another process (a reader of the previous run's file) may hold a lock for a moment.
  sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() {
  // close_v2 defers the close until statements that outlive the connection are finalized.
  sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// Guards against use after close or after a move, when the pointer is null.
sqlite3* Database::require_open() const {
  if (db_ == nullptr) throw std::runtime_error("database is closed");
  return db_;
}

void Database::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string, which a view does not promise.
  const std::string text(sql);
  char* message = nullptr;
  // Runs each statement in the text in turn and stops at the first error. Those already run stay
  // in effect unless the text wraps them in a transaction.
  const int code = sqlite3_exec(require_open(), text.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    const std::string reason = message != nullptr ? message : error_text(db_);
    // SQLite allocated the message, so SQLite must free it; the reason was copied just before.
    sqlite3_free(message);
    throw std::runtime_error(fmt::format("{} (in: {})", reason, sql_excerpt(sql)));
  }
}

Statement Database::prepare(std::string_view sql) { return Statement(require_open(), sql); }

std::vector<Row> Database::query(std::string_view sql, const std::vector<Value>& params) {
  Statement statement = prepare(sql);
  // params[0] goes to parameter 1. Parameters without a value stay NULL, while a surplus value
  // makes bind throw.
  for (std::size_t i = 0; i < params.size(); ++i) statement.bind(static_cast<int>(i) + 1, params[i]);
  auto columns = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < statement.column_count(); ++i) columns->push_back(statement.column_name(i));
  // The rows share one list of column names instead of each holding a copy.
  std::shared_ptr<const std::vector<std::string>> shared = std::move(columns);
  std::vector<Row> result;
  while (statement.step()) {
    std::vector<Value> values;
    values.reserve(shared->size());
    for (std::size_t i = 0; i < shared->size(); ++i) values.push_back(statement.column(static_cast<int>(i)));
    result.emplace_back(shared, std::move(values));
  }
  return result;
}

// Closing twice does no harm. Unlike the destructor, this refuses while statements are still open:
// it throws and keeps the connection, so the caller can finalize them and try again.
void Database::close() {
  if (db_ == nullptr) return;
  const int code = sqlite3_close(db_);
  if (code != SQLITE_OK) throw std::runtime_error(fmt::format("cannot close database: {}", error_text(db_)));
  db_ = nullptr;
}

}  // namespace stimmwaage::support
