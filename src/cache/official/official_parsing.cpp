/*
 * Finds the result table in an official page's HTML and turns its cells into rows of shares and
 * seats. Overview pages take their largest table, locate the row with the years, read the share
 * columns once from it and the row below, and then apply them to the party rows. Detail pages try
 * the tables in order until three consecutive header rows yield one share column, which alone is
 * read. Both work on the expanded grid, where spanning header cells already stand above the
 * columns they cover, and both date their rows through the shared page context.
 */
#include "cache/official/official_parsing.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cache/official/expanded_table.hpp"
#include "cache/official/official_number.hpp"
#include "cache/official/official_party.hpp"
#include "cache/official/official_result_row.hpp"
#include "cache/official/official_text.hpp"
#include "scrape/text_parsing.hpp"
#include "support/html_document.hpp"
#include "support/patterns.hpp"
#include "support/unicode_case.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::cache {
namespace {

using support::HtmlElement;
using support::Pattern;

constexpr std::size_t OVERVIEW_MIN_ROWS = 3;
constexpr std::size_t DETAIL_MIN_ROWS = 5;
constexpr std::size_t DETAIL_HEADER_POSITIONS = 5;

// A year of an election header: as a whole word when looking for the year row, anywhere in a
// cell otherwise ("Landtagswahl2021" still names 2021).
const Pattern& year_word() {
  static const Pattern pattern(R"(\b(18|19|20)\d{2}\b)");
  return pattern;
}

const Pattern& year_anywhere() {
  static const Pattern pattern(R"((18|19|20)\d{2})");
  return pattern;
}

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

std::optional<int> first_year(std::string_view text) {
  const auto match = year_anywhere().search(text);
  if (!match) return std::nullopt;
  const auto value = support::digits_value(match->text());
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// The page row's election and source, shared by every row the page gives.
struct PageContext {
  std::string election_type;
  std::string jurisdiction;
  std::string url;
  std::string title;
  // Held by reference, so the lookup has to outlive the context.
  const ElectionDateLookup& lookup;

  PageContext(const OfficialPageRow& page, const ElectionDateLookup& dates)
      : election_type(page.election_type),
        jurisdiction(page.jurisdiction),
        url(page.url),
        title(page.title),
        lookup(dates) {}

  std::optional<std::string> known_date(int year) const {
    const auto found = lookup.find(ElectionDateKey{election_type, jurisdiction, year});
    if (found == lookup.end()) return std::nullopt;
    return found->second;
  }

  // Fills what is the same for a row of either page kind; the year label, date, share and seats
  // are left to the caller.
  OfficialResultRow row(int year, std::string party, std::string party_original) const {
    OfficialResultRow row;
    row.election_type = election_type;
    row.jurisdiction = jurisdiction;
    row.year = year;
    row.party = std::move(party);
    row.party_original = std::move(party_original);
    row.url = url;
    row.source_title = title;
    return row;
  }
};

std::string first_of_january(int year) { return fmt::format("{}-01-01", year); }

// Counts the td and th elements below every table in one walk: a table's cells are those
// whose position in document order lies inside the table's span of positions.
class TableCellCounter final : public support::HtmlVisitor {
 public:
  support::WalkStep open(HtmlElement element) override {
    if (element.is("td") || element.is("th")) cell_positions_.push_back(position_);
    if (element.is("table")) {
      open_tables_.push_back(tables_.size());
      // The end is provisional until the table closes. With a table at position 3, its row at 4
      // and cells at 5 and 6, the next element gets 7, which becomes the end, and two cells are
      // counted.
      tables_.push_back({element, position_, position_});
    }
    ++position_;
    return support::WalkStep::enter;
  }
  void close(HtmlElement element) override {
    if (!element.is("table") || open_tables_.empty()) return;
    // Tables close innermost first, so the last one opened is the one that ends here.
    tables_[open_tables_.back()].end = position_;
    open_tables_.pop_back();
  }

  // The table with the most cells below it; the first of equals.
  std::optional<HtmlElement> largest() const {
    std::optional<HtmlElement> best;
    std::ptrdiff_t best_count = -1;
    for (const Span& table : tables_) {
      // The positions were appended in rising order, which the binary searches rely on. Cells of
      // nested tables count for the outer one too, so an outer table wins a tie with a table
      // inside it.
      const auto first = std::upper_bound(cell_positions_.begin(), cell_positions_.end(), table.start);
      const auto last = std::lower_bound(cell_positions_.begin(), cell_positions_.end(), table.end);
      const std::ptrdiff_t count = std::max<std::ptrdiff_t>(0, last - first);
      if (count > best_count) {
        best = table.element;
        best_count = count;
      }
    }
    return best;
  }

 private:
  struct Span {
    HtmlElement element;
    std::size_t start;
    std::size_t end;
  };
  std::size_t position_ = 0;
  std::vector<std::size_t> cell_positions_;
  std::vector<Span> tables_;
  std::vector<std::size_t> open_tables_;
};

std::size_t year_row_index(const TableGrid& grid) {
  // The last row is left out, so that the caller may read the row after the one returned. Without
  // a year word the first row is taken, and its columns then yield a year only where the digits
  // are joined to other text.
  for (std::size_t index = 0; index + 1 < grid.size(); ++index) {
    for (const std::string& cell : grid[index]) {
      if (year_word().contains(cell)) return index;
    }
  }
  return 0;
}

// A column of the overview that holds shares: its year and whether seats follow it.
struct ShareColumn {
  std::size_t column;
  int year;
  bool seats_follow;
};

// Read once from the header rows, as every body row uses the same columns.
std::vector<ShareColumn> share_columns(const std::vector<std::string>& year_row,
                                       const std::vector<std::string>& sub_header) {
  std::vector<ShareColumn> found;
  const std::size_t columns = std::min(sub_header.size(), year_row.size());
  // Column 0 holds the party labels. A year row of "Partei", "2021", "2021", "2017" over "", "%",
  // "Sitze", "%" gives column 1 for 2021 with seats and column 3 for 2017 without.
  for (std::size_t column = 1; column < columns; ++column) {
    if (!contains(sub_header[column], "%")) continue;
    const std::optional<int> year = first_year(year_row[column]);
    if (!year) continue;
    const bool seats_follow = column + 1 < sub_header.size() && contains(sub_header[column + 1], "Sitze");
    found.push_back({column, *year, seats_follow});
  }
  return found;
}

void append_overview_rows(OfficialResultRows& rows, const PageContext& page, const std::vector<std::string>& year_row,
                          const std::vector<ShareColumn>& columns, const std::vector<std::string>& body,
                          const std::string& party, const std::string& label) {
  for (const ShareColumn& share : columns) {
    // The columns rise from left to right, so those after this one are beyond the row's end too.
    if (share.column >= body.size()) break;
    const std::optional<double> percent = as_real(parse_official_number(body[share.column], true));
    std::optional<OfficialNumber> seats;
    if (share.seats_follow && share.column + 1 < body.size()) {
      seats = parse_official_number(body[share.column + 1], false);
    }
    // One readable number is enough: a party with seats but no legible share still gets a row,
    // with the share left empty.
    if (!percent && !seats) continue;
    OfficialResultRow row = page.row(share.year, party, label);
    row.year_label = year_row[share.column];
    if (const auto date = page.known_date(share.year)) {
      row.publication_date = *date;
      row.date_precision = "day";
    } else {
      // 1 January merely fills the field, which is what the precision "year" tells readers.
      row.publication_date = first_of_january(share.year);
      row.date_precision = "year";
    }
    row.percent = percent;
    row.seats = seats;
    rows.push_back(std::move(row));
  }
}

// The vote kinds a detail page's share column should count, by election type, in rising
// preference.
std::vector<std::string_view> vote_preferences(std::string_view election_type) {
  if (election_type == "bundestag") return {"zweit"};
  if (election_type == "landtag") return {"landes", "zweit", "listen"};
  return {"stimmen"};
}

bool names_an_election(const std::vector<std::string>& top_row) {
  return std::any_of(top_row.begin(), top_row.end(), [](const std::string& cell) {
    return contains(support::lower_case(cell), "wahl") && year_anywhere().contains(cell);
  });
}

// The share column of the header rows at h: a column whose top cell names the year and whose
// metric cell says "%", the one whose vote kind the election type prefers most; the leftmost
// of equals.
std::optional<std::size_t> percent_column(const TableGrid& grid, std::size_t h, int expected_year,
                                          std::string_view election_type) {
  // Reads the rows h to h + 2, so h must lie at least two rows before the grid's last.
  const auto& top = grid[h];
  const auto& vote = grid[h + 1];
  const auto& metric = grid[h + 2];
  const std::size_t columns = std::min({top.size(), vote.size(), metric.size()});
  const std::string year_text = std::to_string(expected_year);
  const auto preferences = vote_preferences(election_type);
  std::optional<std::size_t> best;
  int best_score = -1;
  for (std::size_t column = 1; column < columns; ++column) {
    // An expected year of 0 stands for an unknown one; a header with any year of its own then
    // suffices.
    const bool names_year =
        expected_year != 0 ? contains(top[column], year_text) : year_anywhere().contains(top[column]);
    if (!names_year || !contains(metric[column], "%")) continue;
    const std::string kind = support::lower_case(vote[column]);
    // An unrecognised kind scores 0, some kind of "stimmen" 1, and a preferred kind 7 or more, a
    // later preference overriding an earlier one. For "landtag", "Landesstimmen" scores 7,
    // "Zweitstimmen" 8 and "Listenstimmen" 9; for "bundestag", "Erststimmen" scores 1 and
    // "Zweitstimmen" 7.
    int score = contains(kind, "stimmen") ? 1 : 0;
    for (std::size_t rank = 0; rank < preferences.size(); ++rank) {
      if (contains(kind, preferences[rank])) score = static_cast<int>(rank) + 2 + 5;
    }
    // The start at -1 lets even a column scoring 0 be taken when there is no better one; only a
    // strictly higher score moves the choice to the right.
    if (score > best_score) {
      best = column;
      best_score = score;
    }
  }
  return best;
}

// Rows that count voters or name the source rather than a party.
bool is_summary_label(std::string_view label) {
  static constexpr std::array<std::string_view, 6> PREFIXES{"wahlberechtigte", "wähler", "ungültige",
                                                            "gültige",         "davon", "quelle"};
  // Only the beginning of the label counts, so "Freie Wähler" stays a party although "wähler" is
  // in the list.
  const std::string lower = support::lower_case(label);
  return std::any_of(PREFIXES.begin(), PREFIXES.end(),
                     [&lower](std::string_view prefix) { return lower.starts_with(prefix); });
}

struct DetailPage {
  PageContext context;
  int expected_year;
  std::string publication_date;
};

OfficialResultRows detail_rows(const TableGrid& grid, std::size_t h, std::size_t column, const DetailPage& page) {
  OfficialResultRows rows;
  // With no expected year, percent_column accepted this column only because its top cell contains
  // a year, which is read here.
  const int year = page.expected_year != 0 ? page.expected_year : first_year(grid[h][column]).value_or(0);
  std::string date = page.publication_date;
  if (date.empty()) date = page.context.known_date(year).value_or(first_of_january(year));
  for (std::size_t index = h + 3; index < grid.size(); ++index) {
    const auto& body = grid[index];
    if (body.size() <= column) continue;
    const std::string label(support::trim_unicode_space(without_soft_hyphens(body[0])));
    if (label.empty() || is_summary_label(label)) continue;
    const std::optional<double> percent = as_real(parse_official_number(body[column], true));
    if (!percent) continue;
    OfficialResultRow row = page.context.row(year, clean_official_party(label), label);
    row.year_label = std::to_string(year);
    row.publication_date = date;
    // Judged by the date itself, so a page date or known date that falls on 1 January is marked
    // "year" as well.
    row.date_precision = date == first_of_january(year) ? "year" : "day";
    row.percent = percent;
    row.source_detail = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

OfficialResultRows parse_official_results_html(std::string_view html, const OfficialPageRow& page,
                                               const ElectionDateLookup& lookup) {
  const support::HtmlDocument document = support::HtmlDocument::parse(html);
  TableCellCounter counter;
  document.walk(counter);
  const std::optional<HtmlElement> table = counter.largest();
  OfficialResultRows rows;
  if (!table) return rows;
  const TableGrid grid = expanded_html_table(*table);
  // Three rows are the least that hold the years, the marks and a party; the row after the year
  // row, read below, therefore exists.
  if (grid.size() < OVERVIEW_MIN_ROWS) return rows;
  const std::size_t year_index = year_row_index(grid);
  const PageContext context(page, lookup);
  const std::vector<ShareColumn> columns = share_columns(grid[year_index], grid[year_index + 1]);
  for (std::size_t index = year_index + 2; index < grid.size(); ++index) {
    const std::string label = without_soft_hyphens(grid[index][0]);
    if (label.empty() || contains(support::lower_case(label), "wahlbeteiligung")) continue;
    const std::string party = clean_official_party(label);
    if (party.empty()) continue;
    // The label keeps its footnote marks as the original party name; only the party code is
    // cleaned of them.
    append_overview_rows(rows, context, grid[year_index], columns, grid[index], party, label);
  }
  return rows;
}

OfficialResultRows parse_official_detail_results_html(std::string_view html, const OfficialPageRow& page,
                                                      const ElectionDateLookup& lookup) {
  const support::HtmlDocument document = support::HtmlDocument::parse(html);
  const DetailPage detail{PageContext(page, lookup), page.year, page.publication_date};
  // One budget serves all tables of the page, since nested tables are expanded again inside their
  // outer ones and the costs add up.
  ExpansionBudget budget;
  for (const HtmlElement& table : document.elements_by_tag("table")) {
    const TableGrid grid = expanded_html_table(table, budget);
    // A page too costly to read as a whole is read as empty, not in part.
    if (budget.exhausted()) break;
    if (grid.size() < DETAIL_MIN_ROWS) continue;
    // At least five rows are left here, so the subtraction cannot wrap, and h + 2 stays inside the
    // grid. Five rows allow h from 0 to 2, seven or more allow 0 to 4.
    const std::size_t positions = std::min(DETAIL_HEADER_POSITIONS, grid.size() - 2);
    for (std::size_t h = 0; h < positions; ++h) {
      if (!names_an_election(grid[h])) continue;
      const auto column = percent_column(grid, h, detail.expected_year, detail.context.election_type);
      // The first fitting header decides, even if none of the rows below it gives a result.
      if (column) return detail_rows(grid, h, *column, detail);
    }
  }
  return {};
}

}  // namespace stimmwaage::cache
