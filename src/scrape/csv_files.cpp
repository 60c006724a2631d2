/*
 * Writes a run's records to an output folder as CSV. The page, observation and value tables are
 * built whole in memory and handed to support::write_csv, while coalition rows are streamed: each
 * is formatted into a reused line buffer, gathered in a chunk of about 1 MiB and written through
 * an atomic file. The same pass feeds the latest common coalitions, so their table is complete
 * only once the coalition file has been written. The rows are walked a single time, which also
 * suits a source that can be read just once.
 */
#include "scrape/csv_files.hpp"

#include <charconv>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

#include "scrape/latest_common_coalitions.hpp"
#include "scrape/record_cells.hpp"
#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/line_end.hpp"
#include "support/number_text.hpp"

namespace stimmwaage::scrape {
namespace {

using support::Table;
using support::Value;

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

Table values_long_table(const std::vector<PartyValue>& values) {
  // Unlike the two tables above, this one keeps its header when there are no values.
  Table table{column_names(PARTY_VALUE_FIELDS), {}};
  for (const PartyValue& value : values) {
    table.rows.push_back({value.observation_id, value.party, value.percent, value.raw_value});
  }
  return table;
}

// One row per observation, one column per party found in the values. The ordered set fixes the
// order of the party columns and each row walks that same set, so cells stay under their headings.
// An observation without values still gets a row, its party cells empty.
Table values_wide_table(const std::vector<Observation>& observations,
                        const std::vector<PartyValue>& values) {
  std::set<std::string> parties;
  std::unordered_map<std::int64_t, std::map<std::string, double>> percents;
  for (const PartyValue& value : values) {
    parties.insert(value.party);
    // A party repeated within one observation keeps its last percent here: 20 followed by 5 leaves
    // 5, while the long table lists both.
    percents[value.observation_id][value.party] = value.percent;
  }
  Table table{column_names(OBSERVATION_FIELDS), {}};
  table.columns.insert(table.columns.end(), parties.begin(), parties.end());
  for (const Observation& observation : observations) {
    std::vector<Value> row = observation_cells(observation);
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
    const std::string& seat_model = seat_model_field(row.seat_model);
    const std::size_t texts = row.coalition.size() + (row.coalition_name ? row.coalition_name->size() : 0);
    // An upper bound, since the writes below do not check for room. Quoting can at most double a
    // text and add two quotes, hence 2 * texts + 4 for the two text fields: "CDU+SPD" with the
    // name "CDU-SPD" reserves 2 * 14 + 4 = 32 bytes. One byte per column covers the commas. A new
    // column must be added to this sum too.
    const std::size_t longest = 2 * texts + 4 + seat_model.size() + 5 * INTEGER_CAPACITY +
                                2 * support::REAL_TEXT_CAPACITY + COALITION_ROW_FIELDS.size() + support::LINE_END.size();
    // The buffer only grows, so bytes of a longer earlier line may remain; the append below stops
    // at the write position.
    if (line_.size() < longest) line_.resize(longest);
    char* at = line_.data();
    at = write_integer(at, row.observation_id);
    *at++ = ',';
    at = support::write_csv_field(at, row.coalition);
    *at++ = ',';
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
    out.append(line_.data(), at);
  }

 private:
  static constexpr std::size_t INTEGER_CAPACITY = 20;  // "-9223372036854775808"

  // The capacity fits the longest 64-bit value, so to_chars cannot run out of room and its error
  // code is not looked at.
  static char* write_integer(char* out, std::int64_t value) {
    return std::to_chars(out, out + INTEGER_CAPACITY, value).ptr;
  }

  // Every row carries the same description, so its field is made once.
  const std::string& seat_model_field(std::string_view seat_model) {
    // Compares address and length, not characters, which is cheap per row. An equal text at
    // another address merely rebuilds the field.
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
  constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;
  support::AtomicFileWriter file(path);
  std::string out;
  // The size is tested after each row, so the chunk overshoots by at most one line; the extra
  // quarter (256 KiB) absorbs that without a reallocation.
  out.reserve(CHUNK_BYTES + CHUNK_BYTES / 4);
  for (std::size_t i = 0; i < COALITION_ROW_FIELDS.size(); ++i) {
    if (i > 0) out += ',';
    out += COALITION_ROW_FIELDS[i];
  }
  out += support::LINE_END;
  CoalitionLines lines;
  coalitions.for_each_block([&](std::span<const CoalitionRow> block) {
    for (const CoalitionRow& row : block) {
      lines.append(out, row);
      also_visit(row);
      if (out.size() >= CHUNK_BYTES) {
        file.write(out);
        out.clear();
      }
    }
  });
  file.write(out);
  // Reached only when every row was written: an exception from the source or the visitor leaves
  // before the commit.
  file.commit();
}

}  // namespace

void write_csvs(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                const std::vector<PartyValue>& values, const CoalitionSource& coalitions,
                const std::filesystem::path& out_dir) {
  support::write_csv(out_dir / "pages.csv", pages_table(pages));
  support::write_csv(out_dir / "poll_observations.csv", observations_table(observations));
  support::write_csv(out_dir / "poll_values_long.csv", values_long_table(values));
  if (!observations.empty() && !values.empty()) {
    support::write_csv(out_dir / "poll_values_wide.csv", values_wide_table(observations, values));
  }
  // Without rows neither coalition file is written, and any already in the folder are not touched
  // here.
  if (!coalitions.empty()) {
    LatestCommonCoalitions latest(observations);
    write_coalitions_csv(out_dir / "coalition_sums.csv", coalitions,
                         [&latest](const CoalitionRow& row) { latest.add(row); });
    support::write_csv(out_dir / "coalition_sums_latest_common.csv", latest.table());
  }
}

void write_csvs(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                const std::filesystem::path& out_dir) {
  // The temporary list only refers to the caller's rows and lasts until the call returns.
  write_csvs(pages, observations, values, CoalitionList(coalitions), out_dir);
}

}  // namespace stimmwaage::scrape
