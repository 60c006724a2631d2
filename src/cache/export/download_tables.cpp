/*
 * Turns the polls in the database into two CSV files for download. read_polls runs one sorted
 * query and folds its rows, one per poll and party, into scopes (election type and jurisdiction)
 * that hold their polls in date order. Both writers then work on that same list and keep only
 * pointers into it, so it must stay unchanged while they run. Each sends its lines through a
 * CsvLines, which buffers them and needs a final commit. The sort order of the query is what both
 * the folding and the choice of the newest poll rest on.
 */
#include "cache/export/download_tables.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cache/display/display_texts.hpp"
#include "cache/export/canonical_names.hpp"
#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/line_end.hpp"
#include "support/value.hpp"
#include "support/number_text.hpp"

namespace stimmwaage::cache {

namespace {

using support::Value;

// read_polls takes the columns by position, so a change to the list has to be made there too. The
// order keeps the rows of a scope and of a poll together, and puts the higher observation id last
// within a date. The inner join drops polls without any value.
constexpr std::string_view POLLS_QUERY = R"(SELECT o.observation_id, o.election_type, o.jurisdiction,
  o.publication_date, o.institute, o.client, o.fieldwork_start, o.fieldwork_end, o.sample_size, o.method, o.url,
  v.party, v.percent
FROM poll_observations o JOIN poll_values v ON v.observation_id = o.observation_id
WHERE o.row_kind = 'poll' AND o.publication_date IS NOT NULL
ORDER BY o.election_type, o.jurisdiction, o.publication_date, o.observation_id, v.party)";

// Non-voters and the undecided are no party; the average leaves them out as the site does.
constexpr std::string_view NOT_A_PARTY = "NICHTWAEHLER_UNENTSCHLOSSEN";

struct Poll {
  std::int64_t observation_id = 0;
  std::string publication_date;
  // Days since 1970-01-01; no value when publication_date is not a valid date. Such a poll can
  // still appear among the latest polls but is left out of the average.
  std::optional<std::int64_t> day;
  std::string institute;
  std::optional<std::string> client;
  Value fieldwork_start, fieldwork_end, sample_size, method, url;
  std::vector<std::pair<std::string, std::optional<double>>> values;
};

struct Scope {
  std::string election_type;
  std::string jurisdiction;
  std::vector<Poll> polls;  // by date, then observation id
};

std::optional<std::int64_t> day_number(const std::string& iso) {
  int y = 0, m = 0, d = 0;
  // The length check rejects text after the date, such as a time, which sscanf alone would ignore.
  // "2024-03-01" gives 19783; "2024-02-30" parses but fails the ok() check below.
  if (iso.size() != 10 || std::sscanf(iso.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count();
}

std::string iso_of(std::int64_t day) {
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

std::vector<Scope> read_polls(support::Database& db) {
  std::vector<Scope> scopes;
  support::Statement statement = db.prepare(POLLS_QUERY);
  while (statement.step()) {
    const std::string election_type = support::value_text(statement.column(1));
    const std::string jurisdiction = support::value_text(statement.column(2));
    // Compares with the last scope only, which is enough because the query delivers each scope in
    // one run. The same holds for the observation id below.
    if (scopes.empty() || scopes.back().election_type != election_type || scopes.back().jurisdiction != jurisdiction) {
      scopes.push_back(Scope{election_type, jurisdiction, {}});
    }
    auto& polls = scopes.back().polls;
    const auto id = std::get<std::int64_t>(statement.column(0));
    if (polls.empty() || polls.back().observation_id != id) {
      Poll poll;
      poll.observation_id = id;
      poll.publication_date = support::value_text(statement.column(3));
      poll.day = day_number(poll.publication_date);
      const Value institute = statement.column(4);
      const std::string raw_institute = support::value_text(institute);
      // Polls without an institute keep the empty name, so both writers treat them together as one
      // institute.
      poll.institute = raw_institute.empty() ? raw_institute : canonical_institute_name(raw_institute);
      const Value client = statement.column(5);
      if (!support::is_missing(client)) poll.client = canonical_client_name(support::value_text(client));
      poll.fieldwork_start = statement.column(6);
      poll.fieldwork_end = statement.column(7);
      poll.sample_size = statement.column(8);
      poll.method = statement.column(9);
      poll.url = statement.column(10);
      polls.push_back(std::move(poll));
    }
    const Value percent = statement.column(12);
    // SQLite types each value separately, so a percentage may arrive as a real or as an integer.
    // Anything else, such as null, leaves the share without a value: an empty field among the
    // latest polls, no contribution to the average.
    std::optional<double> share;
    if (const auto* real = std::get_if<double>(&percent)) share = *real;
    if (const auto* integer = std::get_if<std::int64_t>(&percent)) share = static_cast<double>(*integer);
    polls.back().values.emplace_back(support::value_text(statement.column(11)), share);
  }
  return scopes;
}

// Lines written to their file as they come: the polling average of a long series has a line
// per day, party and parliament, far more than is worth holding.
class CsvLines {
 public:
  CsvLines(const std::filesystem::path& path, std::initializer_list<std::string_view> columns) : file_(path) {
    for (const auto column : columns) field(column);
    end_line();
  }
  CsvLines& field(std::string_view text) {
    if (!first_) out_ += ',';
    support::append_csv_field(out_, text);
    first_ = false;
    return *this;
  }
  void end_line() {
    out_ += support::LINE_END;
    first_ = true;
    // Checked only at the end of a line, so the buffer may grow past 1 MiB by part of a line.
    if (out_.size() >= CHUNK_BYTES) {
      file_.write(out_);
      out_.clear();
    }
  }
  // Has to be the last call: the lines gathered since the last full chunk are written only here.
  void commit() {
    file_.write(out_);
    file_.commit();
  }

 private:
  static constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;
  support::AtomicFileWriter file_;
  std::string out_;
  bool first_ = true;
};

std::string percent_field(const std::optional<double>& value) { return value ? support::format_real(*value) : ""; }

void write_latest_polls(const std::filesystem::path& path, const std::vector<Scope>& scopes) {
  CsvLines csv(path, {"election_type", "jurisdiction", "parliament", "institute", "client", "publication_date",
                      "fieldwork_start", "fieldwork_end", "sample_size", "method", "party", "percent", "url"});
  for (const Scope& scope : scopes) {
    // Later polls overwrite earlier ones, so of two polls an institute published on the same date
    // the one with the higher observation id stays.
    std::map<std::string, const Poll*> newest;
    for (const Poll& poll : scope.polls) newest[poll.institute] = &poll;  // the polls are in date order
    std::vector<const Poll*> polls;
    for (const auto& [institute, poll] : newest) polls.push_back(poll);
    // The arguments are swapped to sort in descending order. Dates compare as text, which matches
    // calendar order for the form YYYY-MM-DD.
    std::sort(polls.begin(), polls.end(), [](const Poll* a, const Poll* b) {
      return std::tie(b->publication_date, b->observation_id) < std::tie(a->publication_date, a->observation_id);
    });
    const std::string parliament = display::parliament_name(scope.election_type, scope.jurisdiction);
    for (const Poll* poll : polls) {
      for (const auto& [party, percent] : poll->values) {
        csv.field(scope.election_type).field(scope.jurisdiction).field(parliament).field(poll->institute);
        csv.field(poll->client.value_or("")).field(poll->publication_date);
        csv.field(support::value_text(poll->fieldwork_start)).field(support::value_text(poll->fieldwork_end));
        csv.field(support::value_text(poll->sample_size)).field(support::value_text(poll->method));
        csv.field(party).field(percent_field(percent)).field(support::value_text(poll->url));
        csv.end_line();
      }
    }
  }
  csv.commit();
}

// Two places after the point are more than any poll gives.
std::string rounded(double value) { return support::format_real(std::round(value * 100.0) / 100.0); }

void write_polling_average(const std::filesystem::path& path, const std::vector<Scope>& scopes) {
  CsvLines csv(path, {"election_type", "jurisdiction", "parliament", "date", "party", "average", "institutes"});
  for (const Scope& scope : scopes) {
    std::vector<const Poll*> dated;
    for (const Poll& poll : scope.polls) {
      if (poll.day) dated.push_back(&poll);
    }
    // A stable sort keeps polls of the same day in order of observation id, so the higher id again
    // wins in latest_of.
    std::stable_sort(dated.begin(), dated.end(), [](const Poll* a, const Poll* b) { return *a->day < *b->day; });
    if (dated.empty()) continue;
    const std::string parliament = display::parliament_name(scope.election_type, scope.jurisdiction);
    std::map<std::string, const Poll*> latest_of;
    std::size_t next = 0;
    // Visits every calendar day, also those without a new poll. The index next only moves forward,
    // so each poll enters latest_of once.
    for (std::int64_t day = *dated.front()->day; day <= *dated.back()->day; ++day) {
      while (next < dated.size() && *dated[next]->day <= day) {
        latest_of[dated[next]->institute] = dated[next];
        ++next;
      }
      std::map<std::string, std::pair<double, int>> sums;
      for (const auto& [institute, poll] : latest_of) {
        // A poll of day 100 still counts on day 129 (100 > 99) and drops out on day 130 (100 <=
        // 100). When every poll has dropped out, the day gets no lines.
        if (*poll->day <= day - AVERAGE_WINDOW_DAYS) continue;
        for (const auto& [party, percent] : poll->values) {
          // The count is kept per party: an institute whose latest poll lacks a party adds nothing
          // to it, and its older polls are not consulted.
          if (!percent || party == NOT_A_PARTY) continue;
          auto& sum = sums[party];
          sum.first += *percent;
          sum.second += 1;
        }
      }
      const std::string date = iso_of(day);
      for (const auto& [party, sum] : sums) {
        csv.field(scope.election_type).field(scope.jurisdiction).field(parliament).field(date).field(party);
        // An entry in sums exists only once a value was added, so the divisor is at least 1.
        // Shares of 30.5, 31 and 32 give 93.5 / 3, written as 31.17 with 3 institutes.
        csv.field(rounded(sum.first / sum.second)).field(std::to_string(sum.second));
        csv.end_line();
      }
    }
  }
  csv.commit();
}

}  // namespace

void write_download_tables(const RuntimePaths& paths, support::Database& db) {
  const std::vector<Scope> scopes = read_polls(db);
  const auto folder = paths.site_dir / DOWNLOADS_FOLDER;
  std::filesystem::create_directories(folder);
  write_latest_polls(folder / LATEST_POLLS_FILE, scopes);
  write_polling_average(folder / POLLING_AVERAGE_FILE, scopes);
}

}  // namespace stimmwaage::cache
