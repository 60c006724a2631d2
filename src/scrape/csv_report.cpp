/*
 * Turns scraped pages, poll observations, party values and coalition rows into CSV files and a
 * Markdown summary. Small inputs are first built as in-memory tables of typed cells, which then go
 * to the CSV writer or to the Markdown formatter. Coalition rows are streamed instead: a single
 * pass over the source formats them into chunks for the file and feeds the collector that keeps
 * the latest row per election type, jurisdiction and coalition name. That collector holds pointers
 * into the observations, so these must stay unchanged until its table has been taken, and the
 * table must be taken after the pass has ended.
 */
#include "scrape/csv_report.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <charconv>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/line_end.hpp"
#include "support/number_text.hpp"
#include "support/site_address.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::scrape {
namespace {

using support::Table;
using support::Value;

// Upper limit for the party ranking in the summary; with fewer distinct parties the ranking just
// ends earlier.
constexpr std::size_t MOST_FREQUENT_PARTIES = 30;

// An absent value becomes monostate, the gap cell, which cell_text later turns into empty text.
// This keeps a missing number distinct from a zero.
template <typename T>
Value optional_value(const std::optional<T>& value) {
  if (!value) {
    return std::monostate{};
  }
  return Value(*value);
}

// The iterators do not convert to std::string, so the braces pick the vector's range constructor
// and give N names, not a list of two elements.
template <std::size_t N>
std::vector<std::string> column_names(const std::array<std::string_view, N>& fields) {
  return {fields.begin(), fields.end()};
}

// Cells are matched to columns by position alone, so this order has to follow PAGE_FIELDS.
std::vector<Value> page_cells(const Page& page) {
  return {page.page_id, page.url, page.kind, page.title, page.fetched_at, page.raw_path};
}

// Has to follow the order of OBSERVATION_FIELDS. The wide table also starts its rows with these
// cells and puts the party columns behind them, so a cell added here without its column name would
// shift the party percentages.
std::vector<Value> observation_cells(const Observation& o) {
  return {o.observation_id,
          o.page_id,
          o.table_index,
          o.row_index,
          o.url,
          o.page_kind,
          o.election_type,
          o.jurisdiction,
          o.section,
          o.row_kind,
          optional_value(o.institute),
          optional_value(o.client),
          optional_value(o.publication_date),
          optional_value(o.fieldwork_text),
          optional_value(o.fieldwork_start),
          optional_value(o.fieldwork_end),
          optional_value(o.method),
          optional_value(o.sample_size),
          optional_value(o.undecided_percent),
          o.raw_meta_json};
}

// The ten cells come in the same order in which CoalitionLines::append writes its fields, and both
// stand under COALITION_ROW_FIELDS. A column added or moved must be changed in all three. The seat
// model is a view, so it is copied into a string that the cell can own.
std::vector<Value> coalition_cells(const CoalitionRow& row) {
  return {row.observation_id,       row.coalition,    optional_value(row.coalition_name),
          row.party_count,          row.percent_sum,  row.eligible_percent_sum,
          row.seat_estimate,        row.parliament_seats_model,
          row.majority,             std::string(row.seat_model)};
}

// With no records at all the table has no columns either.
Table pages_table(const std::vector<Page>& pages) {
  Table table;
  if (pages.empty()) {
    return table;
  }
  table.columns = column_names(PAGE_FIELDS);
  for (const Page& page : pages) {
    table.rows.push_back(page_cells(page));
  }
  return table;
}

Table observations_table(const std::vector<Observation>& observations) {
  Table table;
  if (observations.empty()) {
    return table;
  }
  table.columns = column_names(OBSERVATION_FIELDS);
  for (const Observation& observation : observations) {
    table.rows.push_back(observation_cells(observation));
  }
  return table;
}

// Unlike the two tables above, this one keeps its column names even when there are no values.
Table values_long_table(const std::vector<PartyValue>& values) {
  Table table{column_names(PARTY_VALUE_FIELDS), {}};
  for (const PartyValue& value : values) {
    table.rows.push_back({value.observation_id, value.party, value.percent, value.raw_value});
  }
  return table;
}

// Pivots the party values into one column per party, sorted by name. For example, the values (1,
// SPD, 20), (1, CDU, 30) and (2, SPD, 18) give the columns CDU and SPD, with 30 and 20 for
// observation 1 and a gap and 18 for observation 2. A party whose values belong to no listed
// observation still gets its column, filled with gaps.
Table values_wide_table(const std::vector<Observation>& observations,
                        const std::vector<PartyValue>& values) {
  std::set<std::string> parties;
  std::unordered_map<std::int64_t, std::map<std::string, double>> percents;
  for (const PartyValue& value : values) {
    parties.insert(value.party);
    // Assignment lets the last value win when an observation lists the same party twice.
    percents[value.observation_id][value.party] = value.percent;
  }
  Table table{column_names(OBSERVATION_FIELDS), {}};
  table.columns.insert(table.columns.end(), parties.begin(), parties.end());
  for (const Observation& observation : observations) {
    std::vector<Value> row = observation_cells(observation);
    // Looked up once per observation; one without any party values keeps its row, with gaps in the
    // party columns.
    const auto found = percents.find(observation.observation_id);
    for (const std::string& party : parties) {
      Value cell = std::monostate{};
      if (found != percents.end()) {
        if (auto percent = found->second.find(party); percent != found->second.end()) {
          cell = percent->second;
        }
      }
      row.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// The coalition table is far too large to build as a table first, so its lines are written as
// the rows come. They are what csv_text would make of the table: no numeric column has a gap,
// so integers stay integers and every share is a real.
class CoalitionLines {
 public:
  // Each line is assembled in a buffer of its longest possible length, then appended at once.
  void append(std::string& out, const CoalitionRow& row) {
    // Fetched first because its finished length, quoting included, goes into the bound below.
    const std::string& seat_model = seat_model_field(row.seat_model);
    const std::size_t texts = row.coalition.size() + (row.coalition_name ? row.coalition_name->size() : 0);
    // The writes below do no bounds checks of their own, so this sum has to cover them. Quoting
    // can at worst double a text and add two quotes, hence twice the texts plus 4 for two fields:
    // a 7-byte coalition and a 10-byte name need at most 2 * 17 + 4 = 38 bytes. Then come the
    // ready seat model field, five integers, two reals, the commas and the line end. A new column
    // must be added here as well.
    const std::size_t longest = 2 * texts + 4 + seat_model.size() + 5 * INTEGER_CAPACITY +
                                2 * support::REAL_TEXT_CAPACITY + COALITION_ROW_FIELDS.size() + support::LINE_END.size();
    // The buffer grows but never shrinks, so after the longest line no further allocation is
    // needed. The write pointer has to be taken after this, because resizing may move the buffer.
    if (line_.size() < longest) line_.resize(longest);
    char* at = line_.data();
    at = write_integer(at, row.observation_id);
    *at++ = ',';
    at = support::write_csv_field(at, row.coalition);
    *at++ = ',';
    // A missing name writes nothing between its two commas, the same as a gap in a table.
    if (row.coalition_name) at = support::write_csv_field(at, *row.coalition_name);
    *at++ = ',';
    at = write_integer(at, row.party_count);
    *at++ = ',';
    at = support::write_real_text(at, row.percent_sum);
    *at++ = ',';
    at = support::write_real_text(at, row.eligible_percent_sum);
    *at++ = ',';
    at = write_integer(at, row.seat_estimate);
    *at++ = ',';
    at = write_integer(at, row.parliament_seats_model);
    *at++ = ',';
    at = write_integer(at, row.majority);
    *at++ = ',';
    at = std::copy(seat_model.begin(), seat_model.end(), at);
    at = std::copy(support::LINE_END.begin(), support::LINE_END.end(), at);
    // Bytes behind the write position are left over from longer lines, so the append ends there
    // and not at the end of the buffer.
    out.append(line_.data(), at);
  }

 private:
  static constexpr std::size_t INTEGER_CAPACITY = 20;  // "-9223372036854775808"

  // Needs INTEGER_CAPACITY free bytes at out. The longest 64-bit value has 19 digits and a sign,
  // which fits exactly, so the conversion cannot run out of room and its error code is not looked
  // at.
  static char* write_integer(char* out, std::int64_t value) {
    return std::to_chars(out, out + INTEGER_CAPACITY, value).ptr;
  }

  // Every row carries the same description, so its field is made once.
  const std::string& seat_model_field(std::string_view seat_model) {
    // Compares address and length, not characters, which keeps the check cheap for each row. An
    // equal text at another address merely rebuilds the field. The reverse case matters more:
    // different text placed at the same address with the same length would go unnoticed, so the
    // text must not change while rows are being written.
    const bool same_text = seat_model.data() == seat_model_.data() && seat_model.size() == seat_model_.size();
    if (!same_text) {
      seat_model_ = seat_model;
      seat_model_field_.clear();
      support::append_csv_field(seat_model_field_, seat_model);
    }
    return seat_model_field_;
  }

  std::vector<char> line_;
  std::string_view seat_model_;  // rows point at one text that outlives them
  std::string seat_model_field_;
};

// Hands each row on to also_visit after writing it, so that a table built from the same rows
// needs no second pass over them.
void write_coalitions_csv(const std::filesystem::path& path, const CoalitionSource& coalitions,
                          const std::function<void(const CoalitionRow&)>& also_visit) {
  // The size is tested after each row, so the buffer passes this mark of 1,048,576 bytes by less
  // than one line. The extra quarter in the reservation takes up that overshoot, so lines of up to
  // 262,144 bytes cause no reallocation.
  constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;
  support::AtomicFileWriter file(path);
  std::string out;
  out.reserve(CHUNK_BYTES + CHUNK_BYTES / 4);
  // The names are joined without quoting, so they must not contain a comma, a quote or a line
  // break.
  for (std::size_t i = 0; i < COALITION_ROW_FIELDS.size(); ++i) {
    if (i > 0) out += ',';
    out += COALITION_ROW_FIELDS[i];
  }
  out += support::LINE_END;
  CoalitionLines lines;
  coalitions.for_each_block([&](std::span<const CoalitionRow> block) {
    for (const CoalitionRow& row : block) {
      lines.append(out, row);
      // The visitor sees rows in file order, which the collector of latest rows relies on to
      // settle equal dates.
      also_visit(row);
      if (out.size() >= CHUNK_BYTES) {
        file.write(out);
        out.clear();
      }
    }
  });
  // Writes what the last full chunk left over; for a small source this is the whole file, header
  // included. The commit must follow it, and an exception thrown by the source or the visitor
  // leaves the function before the commit is reached.
  file.write(out);
  file.commit();
}

// --- Markdown ----------------------------------------------------------------------------

std::string cell_text(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return std::to_string(*number);
  }
  if (const auto* real = std::get_if<double>(&value)) {
    return support::format_real(*real);
  }
  return {};
}

// Widths count characters, not bytes, so that umlauts line up.
std::size_t character_count(std::string_view text) {
  // In UTF-8 the bytes after the first one of a character have the form 10xxxxxx, and those are
  // skipped. An "ü" is C3 BC: C3 counts, BC masked with C0 gives 80 and does not, so the width is
  // 1. The cast keeps a signed char from being sign-extended before the mask.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
  }));
}

// Each width must be at least the character count of its cell, otherwise the unsigned subtraction
// wraps to a huge padding; markdown_lines ensures this by taking the maximum. The cells "a" and
// "bb" with widths 3 and 2 give "| a   | bb |".
std::string framed_line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) {
      line += " | ";
    }
    line += cells[i];
    line.append(widths[i] - character_count(cells[i]), ' ');
  }
  line += " |";
  return line;
}

// Works in two passes, since the padding of the first line depends on the widest cell of the last
// row: first all cells become text and widen their columns, then the lines are framed.
std::vector<std::string> markdown_lines(const Table& table) {
  if (table.rows.empty() || table.columns.empty()) {
    return {"_No rows._"};
  }
  std::vector<std::vector<std::string>> texts;
  std::vector<std::size_t> widths;
  for (const std::string& column : table.columns) {
    widths.push_back(character_count(column));
  }
  for (const auto& row : table.rows) {
    std::vector<std::string>& cells = texts.emplace_back();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      // A row shorter than the header is filled up with empty cells, and cells beyond the last
      // column are dropped, so the framed lines all have the same number of cells.
      cells.push_back(i < row.size() ? cell_text(row[i]) : std::string());
      widths[i] = std::max(widths[i], character_count(cells.back()));
    }
  }
  std::vector<std::string> rule;
  for (std::size_t width : widths) {
    rule.emplace_back(width, '-');
  }
  std::vector<std::string> lines{framed_line(table.columns, widths), framed_line(rule, widths)};
  for (const auto& cells : texts) {
    lines.push_back(framed_line(cells, widths));
  }
  return lines;
}

// --- summary tables ----------------------------------------------------------------------

using Scope = std::tuple<std::string, std::string, std::string>;  // election type, page kind, jurisdiction

// The order of the parts is also the sort order of the summary tables, because they are read out
// of maps keyed by this tuple.
Scope scope_of(const Observation& o) { return {o.election_type, o.page_kind, o.jurisdiction}; }

Table counts_by_scope(const std::vector<Observation>& observations) {
  std::map<Scope, std::int64_t> counts;
  for (const Observation& observation : observations) {
    ++counts[scope_of(observation)];
  }
  Table table{{"election_type", "page_kind", "jurisdiction", "observations"}, {}};
  for (const auto& [scope, count] : counts) {
    table.rows.push_back({std::get<0>(scope), std::get<1>(scope), std::get<2>(scope), count});
  }
  return table;
}

// Finds the first and last publication date per scope. Dates are compared as text, which matches
// calendar order as long as they are written with fixed width from year to day, such as 2024-03-09
// before 2024-11-02. A scope without any dated observation does not appear.
Table date_coverage(const std::vector<Observation>& observations) {
  std::map<Scope, std::pair<std::string, std::string>> ranges;
  for (const Observation& observation : observations) {
    if (!observation.publication_date) {
      continue;
    }
    const std::string& date = *observation.publication_date;
    // Starts the range with this date at both ends if the scope is new and changes nothing if it
    // exists; the two lines below then widen it.
    auto [range, inserted] = ranges.try_emplace(scope_of(observation), date, date);
    range->second.first = std::min(range->second.first, date);
    range->second.second = std::max(range->second.second, date);
  }
  Table table{{"election_type", "page_kind", "jurisdiction", "min", "max"}, {}};
  for (const auto& [scope, range] : ranges) {
    table.rows.push_back(
        {std::get<0>(scope), std::get<1>(scope), std::get<2>(scope), range.first, range.second});
  }
  return table;
}

// Ranks parties by the number of their value rows, not by percentage. Counts of CDU 5, FDP 3 and
// SPD 5 come out as CDU, SPD, FDP.
Table most_frequent_parties(const std::vector<PartyValue>& values) {
  std::map<std::string, std::int64_t> counts;
  for (const PartyValue& value : values) {
    ++counts[value.party];
  }
  std::vector<std::pair<std::string, std::int64_t>> ranked(counts.begin(), counts.end());
  // The map is in party order already, so a stable sort by count keeps ties by party.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // The minimum makes this a pure cut; without it a short list would be padded with nameless
  // parties.
  ranked.resize(std::min(ranked.size(), MOST_FREQUENT_PARTIES));
  Table table{{"party", "rows"}, {}};
  for (const auto& [party, count] : ranked) {
    table.rows.push_back({party, count});
  }
  return table;
}

// The blank line after the heading separates it from the table, and the one at the end separates
// the block from the next heading or closes the text.
void append_table_block(std::vector<std::string>& lines, std::string_view heading, const Table& table) {
  lines.emplace_back(heading);
  lines.emplace_back();
  for (std::string& line : markdown_lines(table)) {
    lines.push_back(std::move(line));
  }
  lines.emplace_back();
}

// Changes the first byte only, so "example.org" becomes "Example.org". The cast is needed because
// toupper is undefined for negative char values.
std::string heading_name(std::string_view domain) {
  std::string name(domain);
  if (!name.empty()) {
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return name;
}

// The separator goes between lines only, so an empty last entry is what makes a text end in a
// separator.
std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      text += separator;
    }
    text += lines[i];
  }
  return text;
}

// --- latest common coalitions ------------------------------------------------------------

// Dated rows in ascending date order first, then the undated ones.
bool date_before(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Two undated rows count as equal, since neither comes before the other; sorting needs this to
  // be consistent.
  if (!a || !b) {
    return a.has_value() && !b.has_value();
  }
  return *a < *b;
}

// The latest row so far of one election type, jurisdiction and coalition name.
struct Latest {
  // A copy, so the entry does not depend on how long the source keeps the row it handed out.
  CoalitionRow row;
  // Points into the caller's observations, not owned.
  const Observation* observation;
  std::size_t position;  // in the order of the coalition rows
};

// The table that a stable sort by election type, jurisdiction and date would end in, keeping
// the last row of each group; found in one pass that holds only the latest row of each group.
class LatestCommonCoalitions {
 public:
  // Indexes the observations by id without copying them. If an id occurs twice, the first
  // observation is kept. The pointers stay valid only while the caller's vector is neither changed
  // nor destroyed.
  explicit LatestCommonCoalitions(const std::vector<Observation>& observations) : observations_(observations) {
    for (const Observation& observation : observations) {
      by_id_.try_emplace(observation.observation_id, &observation);
    }
  }

  // Call once per coalition row, in source order. Rows without a name and rows whose observation
  // is unknown or not a poll are passed over, but they still advance the position; that does no
  // harm, as positions are only compared with each other.
  void add(const CoalitionRow& row) {
    const std::size_t at = position_++;
    if (!row.coalition_name) return;
    // Set before the poll check, so named rows that all fail it still lead to a table with
    // columns, just without rows.
    any_named_ = true;
    auto found = by_id_.find(row.observation_id);
    if (found == by_id_.end() || found->second->row_kind != "poll") return;
    const Observation& o = *found->second;
    // The key is made of views, and the map's transparent comparison accepts it, so looking up a
    // group copies no text. A string is made for the name only when a group is new.
    const auto entry = latest_.find(std::tuple<std::string_view, std::string_view, std::string_view>(
        o.election_type, o.jurisdiction, *row.coalition_name));
    // The stored row gives way unless the new one is strictly earlier. With dates arriving as
    // 2024-01-10, 2024-03-02 and 2024-02-01, the second replaces the first and the third is
    // ignored. An undated row sorts after dated ones, so it would then take the place of
    // 2024-03-02 and yield only to another undated row.
    if (entry == latest_.end()) {
      latest_.try_emplace({o.election_type, o.jurisdiction, *row.coalition_name}, Latest{row, &o, at});
    } else if (!date_before(o.publication_date, entry->second.observation->publication_date)) {
      // A later row of the same date sorts after the earlier one, so it is the later one that stays.
      entry->second = Latest{row, &o, at};
    }
  }

  // Leaves the collected state as it is. Without any named row, or without observations, the
  // result has no columns at all.
  Table table() const {
    if (!any_named_ || observations_.empty()) {
      return {};
    }
    std::vector<const Latest*> kept;
    for (const auto& [key, entry] : latest_) kept.push_back(&entry);
    // Orders by election type, jurisdiction, date and finally source position. Positions are
    // unique, so no two entries tie and the unstable sort still gives one fixed order. Both date
    // comparisons are needed to tell "later" from "equal".
    std::sort(kept.begin(), kept.end(), [](const Latest* a, const Latest* b) {
      const Observation& x = *a->observation;
      const Observation& y = *b->observation;
      if (x.election_type != y.election_type) return x.election_type < y.election_type;
      if (x.jurisdiction != y.jurisdiction) return x.jurisdiction < y.jurisdiction;
      if (date_before(x.publication_date, y.publication_date)) return true;
      if (date_before(y.publication_date, x.publication_date)) return false;
      return a->position < b->position;
    });

    Table table{column_names(COALITION_ROW_FIELDS), {}};
    for (std::string_view column :
         {"election_type", "jurisdiction", "page_kind", "row_kind", "publication_date", "institute"}) {
      table.columns.emplace_back(column);
    }
    for (const Latest* entry : kept) {
      std::vector<Value> cells = coalition_cells(entry->row);
      const Observation& o = *entry->observation;
      // These six cells must stay in the order of the six column names appended above.
      cells.insert(cells.end(), {o.election_type, o.jurisdiction, o.page_kind, o.row_kind,
                                 optional_value(o.publication_date), optional_value(o.institute)});
      table.rows.push_back(std::move(cells));
    }
    return table;
  }

 private:
  const std::vector<Observation>& observations_;
  std::unordered_map<std::int64_t, const Observation*> by_id_;
  bool any_named_ = false;
  std::size_t position_ = 0;
  // The first two key parts are views into the observations, which outlive the map, while the
  // coalition name is an owned string because the row it came from may be gone. std::less<> is
  // what allows the lookup by views in add.
  std::map<std::tuple<std::string_view, std::string_view, std::string>, Latest, std::less<>> latest_;
};

}  // namespace

// Makes its own pass over the source; write_csvs avoids that by feeding the same collector while
// the coalition file is written.
Table latest_common_coalitions(const std::vector<Observation>& observations, const CoalitionSource& coalitions) {
  LatestCommonCoalitions latest(observations);
  coalitions.for_each([&latest](const CoalitionRow& row) { latest.add(row); });
  return latest.table();
}

Table latest_common_coalitions(const std::vector<Observation>& observations,
                               const std::vector<CoalitionRow>& coalitions) {
  // The temporary list lives until the call has returned, and the resulting table holds its own
  // cells, so nothing refers to it afterwards.
  return latest_common_coalitions(observations, CoalitionList(coalitions));
}

void write_csvs(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                const std::vector<PartyValue>& values, const CoalitionSource& coalitions,
                const std::filesystem::path& out_dir) {
  support::write_csv(out_dir / "pages.csv", pages_table(pages));
  support::write_csv(out_dir / "poll_observations.csv", observations_table(observations));
  support::write_csv(out_dir / "poll_values_long.csv", values_long_table(values));
  // With either side missing the wide table would have no rows or no party columns, so it is not
  // written.
  if (!observations.empty() && !values.empty()) {
    support::write_csv(out_dir / "poll_values_wide.csv", values_wide_table(observations, values));
  }
  if (!coalitions.empty()) {
    LatestCommonCoalitions latest(observations);
    // Fills the collector as a side effect, so the table below must not be requested before this
    // returns.
    write_coalitions_csv(out_dir / "coalition_sums.csv", coalitions,
                         [&latest](const CoalitionRow& row) { latest.add(row); });
    support::write_csv(out_dir / "coalition_sums_latest_common.csv", latest.table());
  }
}

void write_csvs(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                const std::filesystem::path& out_dir) {
  write_csvs(pages, observations, values, CoalitionList(coalitions), out_dir);
}

std::string df_to_markdown(const Table& table) { return joined(markdown_lines(table), "\n"); }

// Takes the number of coalition rows instead of the rows, so a caller that streams them need not
// hold them in memory. The pages serve for their count alone.
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values, std::size_t coalition_count,
                         std::string_view domain, std::string_view fetched_at) {
  std::vector<std::string> lines{
      "# " + heading_name(domain) + " extraction summary",
      "",
      "Fetched at: " + std::string(fetched_at),
      "Pages fetched: " + std::to_string(pages.size()),
      "Normalized observations: " + std::to_string(observations.size()),
      "Party-value rows: " + std::to_string(values.size()),
      "Coalition rows: " + std::to_string(coalition_count),
      "",
      "## Outputs",
      "",
      "- `stimmwaage.sqlite`: SQLite database with raw cells, normalized poll values and coalition sums.",
      "- `poll_observations.csv`: one row per poll/election-result observation.",
      "- `poll_values_long.csv`: one row per observation and party.",
      "- `poll_values_wide.csv`: observation metadata plus party columns.",
      "- `coalition_sums.csv`: all 2- to 5-party combinations from observed parties with percentage "
      "and simple seat estimates.",
      "- `coalition_sums_latest_common.csv`: latest named/common coalitions per jurisdiction.",
      "- `raw_html/`: downloaded source pages.",
      "",
      "## Seat model caveat",
      "",
      "Seat estimates are a simplified Sainte-Lague allocation from poll percentages.",
      "Bundestag and Landtag use a simplified 5% threshold except SSW; Europawahl uses no threshold.",
      "They do not model constituency seats, overhang/compensation seats, Grundmandatsklausel, "
      "direct-seat effects,",
      "state-specific minority exceptions beyond SSW, or historical chamber-size changes.",
      "Use `percent_sum` for source-faithful coalition totals and treat `seat_estimate` as a "
      "screening metric.",
      "",
  };
  // Without observations or values the matching sections are left out altogether, heading
  // included. If observations exist but none has a date, the date section stays and shows the "_No
  // rows._" line.
  if (!observations.empty()) {
    append_table_block(lines, "## Observation counts by scope", counts_by_scope(observations));
    append_table_block(lines, "## Date coverage", date_coverage(observations));
  }
  if (!values.empty()) {
    append_table_block(lines, "## Most frequent parties", most_frequent_parties(values));
  }
  // The last line is empty, so the text ends with a line break.
  return joined(lines, support::LINE_END);
}

std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values,
                         const std::vector<CoalitionRow>& coalitions, std::string_view domain,
                         std::string_view fetched_at) {
  return summary_text(pages, observations, values, coalitions.size(), domain, fetched_at);
}

void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, std::size_t coalition_count,
                   const std::filesystem::path& out_dir) {
  // The domain and the clock are read here and handed over as text, so summary_text can be called
  // with fixed values. The time shown as "Fetched at" is therefore the moment of writing the
  // summary.
  support::write_file_atomically(
      out_dir / "extraction_summary.md",
      summary_text(pages, observations, values, coalition_count, support::site_address().domain,
                   support::local_now_with_offset()));
}

void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                   const std::filesystem::path& out_dir) {
  write_summary(pages, observations, values, coalitions.size(), out_dir);
}

}  // namespace stimmwaage::scrape
