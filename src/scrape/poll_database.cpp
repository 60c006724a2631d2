#include "scrape/poll_database.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "scrape/coalition_rows.hpp"
#include "support/atomic_file.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::scrape {

namespace {

namespace fs = std::filesystem;
using support::Database;
using support::Statement;

constexpr std::string_view CREATE_TABLES = R"sql(
CREATE TABLE pages (
  page_id INTEGER PRIMARY KEY,
  url TEXT NOT NULL UNIQUE,
  kind TEXT,
  title TEXT,
  fetched_at TEXT,
  raw_path TEXT
);
CREATE TABLE raw_table_cells (
  page_id INTEGER,
  table_index INTEGER,
  row_index INTEGER,
  col_index INTEGER,
  cell_text TEXT
);
CREATE TABLE poll_observations (
  observation_id INTEGER PRIMARY KEY,
  page_id INTEGER,
  table_index INTEGER,
  row_index INTEGER,
  url TEXT,
  page_kind TEXT,
  election_type TEXT,
  jurisdiction TEXT,
  section TEXT,
  row_kind TEXT,
  institute TEXT,
  client TEXT,
  publication_date TEXT,
  fieldwork_text TEXT,
  fieldwork_start TEXT,
  fieldwork_end TEXT,
  method TEXT,
  sample_size INTEGER,
  undecided_percent REAL,
  raw_meta_json TEXT
);
CREATE TABLE poll_values (
  observation_id INTEGER,
  party TEXT,
  percent REAL,
  raw_value TEXT,
  PRIMARY KEY (observation_id, party)
);
CREATE TABLE coalition_sums (
  observation_id INTEGER,
  coalition TEXT,
  coalition_name TEXT,
  party_count INTEGER,
  percent_sum REAL,
  eligible_percent_sum REAL,
  seat_estimate INTEGER,
  parliament_seats_model INTEGER,
  majority INTEGER,
  seat_model TEXT
);
)sql";

constexpr std::string_view CREATE_SOURCES_TABLE = R"sql(
CREATE TABLE observation_sources (
  observation_id INTEGER PRIMARY KEY,
  archived INTEGER NOT NULL,
  raw_table_index INTEGER,
  raw_row_index INTEGER
);
)sql";

constexpr std::string_view CREATE_INDEXES_AND_VIEWS = R"sql(
CREATE INDEX idx_obs_scope_date ON poll_observations (election_type, jurisdiction, publication_date);
CREATE INDEX idx_values_party ON poll_values (party);
CREATE INDEX idx_coalition_obs ON coalition_sums (observation_id);
CREATE VIEW v_poll_values AS
  SELECT o.*, v.party, v.percent, v.raw_value
  FROM poll_observations AS o
  JOIN poll_values AS v ON v.observation_id = o.observation_id;
CREATE VIEW v_coalition_sums AS
  SELECT o.election_type, o.jurisdiction, o.publication_date, o.row_kind, o.institute, c.*
  FROM poll_observations AS o
  JOIN coalition_sums AS c ON c.observation_id = o.observation_id;
)sql";

template <std::size_t N>
std::string placeholders() {
  std::string text = "?";
  for (std::size_t i = 1; i < N; ++i) text += ", ?";
  return text;
}

template <std::size_t N>
std::string positional_insert(std::string_view verb, std::string_view table,
                              const std::array<std::string_view, N>&) {
  return fmt::format("{} INTO {} VALUES ({})", verb, table, placeholders<N>());
}

// The records outlive every statement of one write, so their texts need not be copied.
void bind_text(Statement& statement, int index, const std::string& text) {
  statement.bind_static_text(index, text);
}

void bind_text(Statement& statement, int index, std::string_view text) {
  statement.bind_static_text(index, text);
}

void bind_text(Statement& statement, int index, const std::optional<std::string>& text) {
  if (text) statement.bind_static_text(index, *text);
  else statement.bind_null(index);
}

void bind_int(Statement& statement, int index, const std::optional<std::int64_t>& value) {
  if (value) statement.bind_int(index, *value);
  else statement.bind_null(index);
}

void bind_real(Statement& statement, int index, const std::optional<double>& value) {
  if (value) statement.bind_real(index, *value);
  else statement.bind_null(index);
}

template <class Item, class Binder>
void insert_all(Database& db, const std::string& sql, const std::vector<Item>& items, Binder bind_item) {
  Statement statement = db.prepare(sql);
  for (const Item& item : items) {
    bind_item(statement, item);
    statement.step();
    statement.reset();
  }
}

void insert_pages(Database& db, const std::vector<Page>& pages) {
  insert_all(db, positional_insert("INSERT", "pages", PAGE_FIELDS), pages,
             [](Statement& s, const Page& page) {
               s.bind_int(1, page.page_id);
               bind_text(s, 2, page.url);
               bind_text(s, 3, page_kind_name(page.kind));
               bind_text(s, 4, page.title);
               bind_text(s, 5, page.fetched_at);
               bind_text(s, 6, page.raw_path);
             });
}

void insert_raw_cells(Database& db, const std::vector<RawCell>& cells) {
  insert_all(db, positional_insert("INSERT", "raw_table_cells", RAW_CELL_FIELDS), cells,
             [](Statement& s, const RawCell& cell) {
               s.bind_int(1, cell.page_id);
               s.bind_int(2, cell.table_index);
               s.bind_int(3, cell.row_index);
               s.bind_int(4, cell.col_index);
               bind_text(s, 5, cell.cell_text);
             });
}

void bind_observation(Statement& s, const Observation& o) {
  s.bind_int(1, o.observation_id);
  s.bind_int(2, o.page_id);
  s.bind_int(3, o.table_index);
  s.bind_int(4, o.row_index);
  bind_text(s, 5, o.url);
  bind_text(s, 6, page_kind_name(o.page_kind));
  bind_text(s, 7, o.election_type);
  bind_text(s, 8, o.jurisdiction);
  bind_text(s, 9, o.section);
  bind_text(s, 10, row_kind_name(o.row_kind));
  bind_text(s, 11, o.institute);
  bind_text(s, 12, o.client);
  bind_text(s, 13, o.publication_date);
  bind_text(s, 14, o.fieldwork_text);
  bind_text(s, 15, o.fieldwork_start);
  bind_text(s, 16, o.fieldwork_end);
  bind_text(s, 17, o.method);
  bind_int(s, 18, o.sample_size);
  bind_real(s, 19, o.undecided_percent);
  bind_text(s, 20, o.raw_meta_json);
}

void insert_observations(Database& db, const std::vector<Observation>& observations) {
  insert_all(db, positional_insert("INSERT", "poll_observations", OBSERVATION_FIELDS), observations,
             bind_observation);
}

void insert_sources(Database& db, const std::vector<ObservationSource>& sources) {
  insert_all(db, positional_insert("INSERT", "observation_sources", OBSERVATION_SOURCE_FIELDS), sources,
             [](Statement& s, const ObservationSource& source) {
               s.bind_int(1, source.observation_id);
               s.bind_int(2, source.archived ? 1 : 0);
               bind_int(s, 3, source.raw_table_index);
               bind_int(s, 4, source.raw_row_index);
             });
}

void insert_party_values(Database& db, const std::vector<PartyValue>& values) {
  insert_all(db, positional_insert("INSERT OR REPLACE", "poll_values", PARTY_VALUE_FIELDS), values,
             [](Statement& s, const PartyValue& value) {
               s.bind_int(1, value.observation_id);
               bind_text(s, 2, value.party);
               s.bind_real(3, value.percent);
               bind_text(s, 4, value.raw_value);
             });
}

// Statements of many rows each: SQLite spends much of a one-row insert on running the
// statement itself, and the rows arrive in their final order either way, so the file is the
// same row for row and byte for byte.
constexpr std::size_t COALITION_ROWS_PER_INSERT = 128;

// A text as an SQL literal.
std::string sql_text(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  return literal;
}

// Every row carries the one seat model text (SEAT_MODEL), so the usual statement has it as a
// literal rather than as a value bound for each row again: the same text lands in the file,
// and SQLite spends less on every row. A row with another text goes in by the statement that
// binds every column.
enum class SeatModel { literal, bound };

bool has_fixed_seat_model(const CoalitionRow& row) {
  return (row.seat_model.data() == SEAT_MODEL.data() && row.seat_model.size() == SEAT_MODEL.size()) ||
         row.seat_model == SEAT_MODEL;
}

std::size_t bound_columns(SeatModel seat_model) {
  return seat_model == SeatModel::literal ? COALITION_ROW_FIELDS.size() - 1 : COALITION_ROW_FIELDS.size();
}

std::string coalition_insert(std::size_t rows, SeatModel seat_model) {
  std::string sql = fmt::format("INSERT INTO coalition_sums ({}) VALUES ", fmt::join(COALITION_ROW_FIELDS, ", "));
  std::string one_row = fmt::format("({}", placeholders<COALITION_ROW_FIELDS.size() - 1>());
  one_row += seat_model == SeatModel::literal ? ", " + sql_text(SEAT_MODEL) + ")" : ", ?)";
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) sql += ", ";
    sql += one_row;
  }
  return sql;
}

void bind_coalition_row(Statement& s, int first, const CoalitionRow& row, SeatModel seat_model) {
  s.bind_int(first + 1, row.observation_id);
  bind_text(s, first + 2, row.coalition);
  bind_text(s, first + 3, row.coalition_name);
  s.bind_int(first + 4, row.party_count);
  s.bind_real(first + 5, row.percent_sum);
  s.bind_real(first + 6, row.eligible_percent_sum);
  s.bind_int(first + 7, row.seat_estimate);
  s.bind_int(first + 8, row.parliament_seats_model);
  s.bind_int(first + 9, row.majority);
  if (seat_model == SeatModel::bound) bind_text(s, first + 10, row.seat_model);
}

// Runs a statement of many rows for each full run of them in a block and one of fewer rows for
// the rest. The block outlives the statements, so its texts are bound where they are.
class CoalitionInserts {
 public:
  explicit CoalitionInserts(Database& db)
      : full_(db.prepare(coalition_insert(COALITION_ROWS_PER_INSERT, SeatModel::literal))), db_(db) {}

  void add(std::span<const CoalitionRow> block) {
    while (!block.empty()) {
      // The rows up to the next one whose seat model text is of the other kind.
      const bool fixed = has_fixed_seat_model(block.front());
      const auto end = std::find_if(block.begin(), block.end(),
                                    [fixed](const CoalitionRow& row) { return has_fixed_seat_model(row) != fixed; });
      const auto rows = static_cast<std::size_t>(end - block.begin());
      add_run(block.first(rows), fixed ? SeatModel::literal : SeatModel::bound);
      block = block.subspan(rows);
    }
  }

 private:
  void add_run(std::span<const CoalitionRow> rows, SeatModel seat_model) {
    if (rows.size() >= COALITION_ROWS_PER_INSERT) {
      std::optional<Statement> bound;
      if (seat_model == SeatModel::bound) bound.emplace(db_.prepare(coalition_insert(COALITION_ROWS_PER_INSERT, seat_model)));
      Statement& full = bound ? *bound : full_;
      while (rows.size() >= COALITION_ROWS_PER_INSERT) {
        run(full, rows.first(COALITION_ROWS_PER_INSERT), seat_model);
        rows = rows.subspan(COALITION_ROWS_PER_INSERT);
      }
    }
    if (rows.empty()) return;
    Statement rest = db_.prepare(coalition_insert(rows.size(), seat_model));
    run(rest, rows, seat_model);
  }

  static void run(Statement& s, std::span<const CoalitionRow> rows, SeatModel seat_model) {
    const std::size_t columns = bound_columns(seat_model);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bind_coalition_row(s, static_cast<int>(i * columns), rows[i], seat_model);
    }
    s.step();
    s.reset();
  }

  Statement full_;
  Database& db_;
};

// The pages written so far are handed to the disk every few megabytes of rows, so that the flush
// before the file is moved into place has little left to wait for.
constexpr std::size_t WRITEBACK_ROWS = 65536;

void insert_coalition_rows(Database& db, const CoalitionSource& rows, const fs::path& file) {
  if (rows.empty()) return;
  CoalitionInserts inserts(db);
  std::size_t unflushed = 0;
  rows.for_each_block([&](std::span<const CoalitionRow> block) {
    inserts.add(block);
    unflushed += block.size();
    if (unflushed >= WRITEBACK_ROWS) {
      support::start_writing_back(file);
      unflushed = 0;
    }
  });
}

void switch_to_wal(Database& db) {
  const auto result = db.query("PRAGMA journal_mode = WAL");
  const auto* mode = result.empty() ? nullptr : std::get_if<std::string>(&result.front()[0]);
  if (mode == nullptr || *mode != "wal") {
    throw std::runtime_error("the poll database cannot use write-ahead journal mode here");
  }
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// A database file's companions. A journal or WAL left over from an older file would be
// replayed into a new file of the same name and corrupt it, so they go with the file.
void remove_companions(const fs::path& db_file) {
  for (const std::string_view suffix : {"-wal", "-shm", "-journal"}) {
    fs::remove(with_suffix(db_file, suffix));
  }
}

// Removes the half-built file unless it has been moved into place.
class BuildFile {
 public:
  explicit BuildFile(fs::path path) : path_(std::move(path)) { discard(); }
  ~BuildFile() {
    if (in_place_) return;
    try {
      discard();
    } catch (...) {
      // The write is already failing; its own error is the one to report.
    }
  }
  BuildFile(const BuildFile&) = delete;
  BuildFile& operator=(const BuildFile&) = delete;

  const fs::path& path() const { return path_; }
  void move_to(const fs::path& target) {
    support::move_into_place(path_, target);
    in_place_ = true;
  }

 private:
  void discard() {
    fs::remove(path_);
    remove_companions(path_);
  }

  fs::path path_;
  bool in_place_ = false;
};

void build_database(const fs::path& path, const std::vector<Page>& pages,
                    const std::vector<RawCell>& raw_cells, const std::vector<Observation>& observations,
                    const std::vector<PartyValue>& party_values, const CoalitionSource& coalition_rows,
                    const std::vector<ObservationSource>* sources) {
  Database db(path, Database::Mode::single_thread_write);
  // Large pages: the coalition table is hundreds of thousands of rows of 200 bytes each, and
  // SQLite's work per row falls with the number of pages it fills, splits and writes out.
  db.exec("PRAGMA page_size = 65536");
  // A build that fails is deleted, never rolled back, so it needs no journal while the rows go
  // in (in WAL mode every page would be written twice: to the log, then back into the file).
  // The file is switched to WAL, the mode it keeps, before it is closed.
  db.exec("PRAGMA journal_mode = OFF");
  // The finished file is flushed to disk when it is moved into place; syncing each commit
  // before that would only wait for the disk twice.
  db.exec("PRAGMA synchronous = OFF");
  // The rows are appended in order, so pages written out are seldom read again: a small cache
  // writes as fast as a large one (measured from 1 to 64 MiB) and holds less memory.
  db.exec("PRAGMA cache_size = -8192");
  // No other connection may see the file under its build name, so one lock for the whole
  // build spares taking and dropping it around every statement.
  db.exec("PRAGMA locking_mode = EXCLUSIVE");
  db.exec("PRAGMA temp_store = MEMORY");
  db.exec("BEGIN");
  db.exec(CREATE_TABLES);
  if (sources != nullptr) db.exec(CREATE_SOURCES_TABLE);
  // The rows arrive in observation order, so each index entry is appended at the end of its
  // index: cheaper than sorting the whole table for the index afterwards. The schema lists the
  // tables, indexes and views in the same order either way.
  db.exec(CREATE_INDEXES_AND_VIEWS);
  // The coalition rows first: the CSV tables are written from the same rows at the same pace,
  // so the other tables go in while the CSV writer finishes its own last tables and flushes.
  insert_coalition_rows(db, coalition_rows, path);
  insert_pages(db, pages);
  insert_raw_cells(db, raw_cells);
  insert_observations(db, observations);
  insert_party_values(db, party_values);
  if (sources != nullptr) insert_sources(db, *sources);
  db.exec("COMMIT");
  support::start_writing_back(path);
  switch_to_wal(db);
  // The last connection to close folds the WAL into the file and removes it, so the file
  // can be moved on its own.
  db.close();
}

void write_database(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                    const std::vector<Observation>& observations, const std::vector<PartyValue>& party_values,
                    const CoalitionSource& coalition_rows, const std::vector<ObservationSource>* sources,
                    const fs::path& db_path) {
  if (db_path.has_parent_path()) fs::create_directories(db_path.parent_path());
  BuildFile build(support::temporary_path_for(db_path));
  build_database(build.path(), pages, raw_cells, observations, party_values, coalition_rows, sources);
  if (fs::exists(with_suffix(build.path(), "-wal"))) {
    throw std::runtime_error(fmt::format("{}: write-ahead log was not folded in on close",
                                         build.path().string()));
  }
  remove_companions(db_path);
  build.move_to(db_path);
}

}  // namespace

void write_sqlite(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                  const std::vector<Observation>& observations,
                  const std::vector<PartyValue>& party_values,
                  const std::vector<CoalitionRow>& coalition_rows, const fs::path& db_path) {
  write_sqlite(pages, raw_cells, observations, party_values, CoalitionList(coalition_rows), db_path);
}

void write_sqlite(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                  const std::vector<Observation>& observations,
                  const std::vector<PartyValue>& party_values, const CoalitionSource& coalition_rows,
                  const std::vector<ObservationSource>& sources, const fs::path& db_path) {
  write_database(pages, raw_cells, observations, party_values, coalition_rows, &sources, db_path);
}

void write_sqlite(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                  const std::vector<Observation>& observations,
                  const std::vector<PartyValue>& party_values, const CoalitionSource& coalition_rows,
                  const fs::path& db_path) {
  write_database(pages, raw_cells, observations, party_values, coalition_rows, nullptr, db_path);
}

}  // namespace stimmwaage::scrape
