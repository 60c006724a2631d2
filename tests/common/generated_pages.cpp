/*
 * Builds HTML poll pages as strings and writes them, together with their start pages, as a folder
 * tree under a given root. A page is put together from page_head, poll_table_head, its rows and
 * PAGE_END, and the earlier pieces leave elements open that the later ones close, so they only fit
 * in that order. The numbers of a poll are worked out from its index alone, without a clock or a
 * random source. The write functions lay down the start pages first and then the pages that the
 * overview links.
 */
#include "common/generated_pages.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "support/atomic_file.hpp"

namespace stimmwaage::testing {
namespace {

namespace fs = std::filesystem;

// The position in this array is also the party's position in BASE_SHARES, so both must keep the
// same order.
constexpr std::array<std::string_view, 8> PARTY_HEADINGS = {"CDU/CSU", "SPD", "GRÜNE", "FDP",
                                                            "DIE LINKE", "AfD", "FW", "BSW"};
// Shares in whole percent; with the Sonstige figure they add up to 100.
constexpr std::array<int, 8> BASE_SHARES = {30, 15, 13, 5, 4, 18, 3, 5};
// The eight base shares add up to 93, which leaves 7 for this figure.
constexpr int BASE_SONSTIGE = 7;

// Puts the title into the title element and the h1 without escaping it, so it must hold no
// characters that HTML reads as markup. The body stays open until PAGE_END.
std::string page_head(std::string_view title) {
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>{0} | Stimmwaage</title>\n"
      "</head>\n<body>\n<ul class=\"nav\">\n  <li><a href=\"/umfragen/\">Bundestag</a></li>\n"
      "  <li><a href=\"/umfragen/landtage/\">Landtage</a></li>\n</ul>\n\n"
      "<table class=\"title\">\n  <tr><td><h1>{0}</h1></td></tr>\n</table>\n\n",
      title);
}

constexpr std::string_view PAGE_END = "</body>\n</html>\n";

// Leaves the table open for the caller's rows. It has ten columns (date, eight parties, Sonstige),
// or twelve with the sample size and the survey period.
std::string poll_table_head(bool with_sample) {
  std::string head = "<table class=\"wilko\">\n  <tr>\n    <th>Datum</th>\n";
  for (std::string_view party : PARTY_HEADINGS) head += fmt::format("    <th>{}</th>\n", party);
  head += "    <th>Sonstige</th>\n";
  if (with_sample) head += "    <th>Befragte</th>\n    <th>Zeitraum</th>\n";
  return head + "  </tr>\n";
}

std::string date_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return fmt::format("{:02}.{:02}.{:04}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                     static_cast<int>(date.year()));
}

// Moves one or two points between parties, so that polls differ without any share
// falling below 2 %.
std::array<int, 8> shares_of_poll(std::size_t poll) {
  std::array<int, 8> shares = BASE_SHARES;
  // Within a block of eight polls the losing party stays the same while the gaining one goes
  // through all eight. Poll 0 moves a point from index 3 to index 0, giving 4 and 31 instead of 5
  // and 30; in poll 3 both are index 3 and the base shares stay. One point is added for each one
  // taken, so the sum stays 93, and the smallest share, 3, can only drop to 2. The pattern repeats
  // after 64 polls.
  const std::size_t gains = poll % 8;
  const std::size_t loses = (poll / 8 + 3) % 8;
  if (gains != loses) {
    shares[gains] += 1;
    shares[loses] -= 1;
  }
  return shares;
}

std::string day_and_month(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return fmt::format("{:02}.{:02}.", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()));
}

// Poll 0 is dated 14.03.2024 with a sample of 1.000 and the period 07.03.–13.03.; poll 1 is dated
// 13.03.2024 with a sample of 2.001. The period covers the seven days before the date. The cells
// must match the twelve columns of poll_table_head(true).
std::string poll_row(std::size_t poll) {
  const std::chrono::sys_days day =
      std::chrono::sys_days{std::chrono::year{2024} / 3 / 14} - std::chrono::days{static_cast<int>(poll)};
  std::string row = fmt::format("  <tr>\n    <td>{}</td>\n   ", date_text(day));
  for (int share : shares_of_poll(poll)) row += fmt::format(" <td>{} %</td>", share);
  row += fmt::format(" <td>{} %</td>\n    <td>T • {}.{:03}</td><td>{}–{}</td>\n  </tr>\n", BASE_SONSTIGE,
                     1 + poll % 3, poll % 1000, day_and_month(day - std::chrono::days{7}),
                     day_and_month(day - std::chrono::days{1}));
  return row;
}

// Two letters from A to Z for each figure, with a third and more as the count grows.
std::string party_label(std::size_t index) {
  // Counts in base 26 with A as zero, the last letter first: 0 gives A, filled up to AA, 25 gives
  // AZ, 26 gives BA, 675 gives ZZ and 676 gives BAA. The do loop runs at least once, so 0 gets a
  // letter too.
  std::string label;
  do {
    label.insert(label.begin(), static_cast<char>('A' + index % 26));
    index /= 26;
  } while (index > 0);
  while (label.size() < 2) label.insert(label.begin(), 'A');
  return "Partei" + label;
}

// The relative path must not begin with a slash, since joining an absolute path would replace the
// root.
void write_page(const fs::path& root, const std::string& relative, const std::string& text) {
  fs::create_directories((root / relative).parent_path());
  support::write_file_atomically(root / relative, text);
}

std::string empty_start_page(std::string_view title, std::string_view links = {}) {
  return page_head(title) + std::string(links) + std::string(PAGE_END);
}

// The start pages, none with polls; the overview holds the given links.
void write_start_pages(const fs::path& root, std::string_view overview_links) {
  // The overview lies in the umfragen folder, so links without a leading slash lead to files
  // beside it.
  write_page(root, "umfragen/index.htm", empty_start_page("Sonntagsfrage Bundestagswahl", overview_links));
  write_page(root, "umfragen/landtage/index.htm", empty_start_page("Sonntagsfrage zu den Landtagswahlen"));
  write_page(root, "umfragen/laender.htm", empty_start_page("Bundestagswahl nach Ländern"));
  write_page(root, "umfragen/europawahl.htm", empty_start_page("Europawahl"));
}

}  // namespace

std::string large_institute_page(std::size_t polls) {
  std::string page = page_head("Großumfrage (Institut für Dauerbefragung)");
  // Only an estimate of the row size, to avoid repeated copying; a page that needs more still
  // grows by itself.
  page.reserve(page.size() + polls * 260);
  page += poll_table_head(true);
  for (std::size_t poll = 0; poll < polls; ++poll) page += poll_row(poll);
  page += "</table>\n\n";
  page += PAGE_END;
  return page;
}

std::string crowded_sonstige_page(std::size_t figures) {
  std::string page = page_head("Vielparteienumfrage (Institut für Kleinstparteien)");
  page += poll_table_head(false);
  page += "  <tr>\n    <td>14.03.2024</td>\n   ";
  for (int share : BASE_SHARES) page += fmt::format(" <td>{} %</td>", share);
  page += "\n    <td>";
  // The parties give 93 and each figure adds 0.01, so 60 figures bring the row to 93.60 % and 700
  // would bring it to 100 %.
  for (std::size_t figure = 0; figure < figures; ++figure) {
    page += fmt::format("{}{} 0,01 %", figure == 0 ? "" : ", ", party_label(figure));
  }
  page += "</td>\n  </tr>\n</table>\n\n";
  return page + std::string(PAGE_END);
}

std::string nested_tables_page(std::size_t tables, std::size_t divs) {
  std::string page = page_head("Verschachtelte Tabellen");
  page += poll_table_head(false);
  page += "  <tr>\n    <td>14.03.2024</td>\n   ";
  for (int share : BASE_SHARES) page += fmt::format(" <td>{} %</td>", share);
  page += fmt::format(" <td>{} %</td>\n  </tr>\n  <tr><td colspan=\"10\">", BASE_SONSTIGE);
  // Opening and closing tags together take 33 bytes a table and 11 a div, so 3,000 tables and
  // 60,000 divs make about 759,000 bytes. The divs are opened last and therefore closed first.
  for (std::size_t table = 0; table < tables; ++table) page += "<table><tr><td>";
  for (std::size_t div = 0; div < divs; ++div) page += "<div>";
  page += "innen";
  for (std::size_t div = 0; div < divs; ++div) page += "</div>";
  for (std::size_t table = 0; table < tables; ++table) page += "</td></tr></table>";
  page += "</td></tr>\n</table>\n\n";
  return page + std::string(PAGE_END);
}

std::string hostile_markup_page(std::size_t bytes) {
  std::string page = page_head("Feindselige Auszeichnung");
  std::size_t round = 0;
  // The size is looked at only between rounds, so the page may be longer than asked by up to a
  // round and the end tags. A size no larger than the head gives no round at all.
  while (page.size() < bytes) {
    // Forty levels of tables, rows, cells, divs and spans, with rows and cells left open,
    // stray end tags, and spans that ask for a grid of a million cells.
    for (int level = 0; level < 40; ++level) {
      page += fmt::format("<table><tbody><tr><td colspan=\"1000\" rowspan=\"1000\">{} %<div><span>", level);
      // Reached at levels 0, 8, 16, 24 and 32.
      if (level % 8 == 0) page += "<tr><td><th>offen</tbody></div></p>";
    }
    for (int level = 0; level < 40; ++level) page += "</span></div></td></tr></tbody></table>";
    page += fmt::format("<td>{}</td></tr>\n", round++);
  }
  return page + std::string(PAGE_END);
}

std::string hostile_poll_page(std::size_t polls) {
  std::string page = page_head("Großumfrage in feindseliger Auszeichnung (Institut für Dauerbefragung)");
  page.reserve(page.size() + polls * 540);
  page += poll_table_head(true);
  for (std::size_t poll = 0; poll < polls; ++poll) {
    // Date, shares, sample size and period follow the same formulas as in poll_row, so a poll
    // carries the same numbers on both pages; a change to one must be made in the other to keep
    // that.
    const std::chrono::sys_days day =
        std::chrono::sys_days{std::chrono::year{2024} / 3 / 14} - std::chrono::days{static_cast<int>(poll)};
    // The NUL byte needs its length given, because a view made from the bare literal would stop
    // before it and be empty. It falls inside the comment of polls 0, 500, 1000 and so on. Neither
    // the row nor its cells get an end tag.
    page += fmt::format("<TR class=\"zeile z{0}\" data-umfrage-nummer=\"{0}\"><td><span title=\"Tag der Veröffentlichung\"><b>{1}</b>"
                        "</span><!-- Umfragezeile {0}{2} -->",
                        poll, date_text(day), poll % 500 == 0 ? std::string_view("\0", 1) : std::string_view());
    for (int share : shares_of_poll(poll)) {
      page += fmt::format("<td><span><i>{0}</i></span>&nbsp;%</b>", share);
    }
    page += fmt::format("<td><span>{} %</span><td>T&nbsp;•&nbsp;{}.{:03}</p><td>{}&ndash;{}</div>\n", BASE_SONSTIGE,
                        1 + poll % 3, poll % 1000, day_and_month(day - std::chrono::days{7}),
                        day_and_month(day - std::chrono::days{1}));
  }
  page += "</table>\n\n";
  page += PAGE_END;
  return page;
}

void write_hostile_mirror(const fs::path& root) {
  // The link names must match the files written below, or those pages cannot be reached from the
  // overview. The first four are the large pages, the last four the small ones of the same kinds
  // in the same order.
  write_start_pages(root,
                    "<p><a href=\"feindselig.htm\">1</a> <a href=\"auszeichnung.htm\">2</a> "
                    "<a href=\"verschachtelt.htm\">3</a> <a href=\"vielparteien.htm\">4</a> "
                    "<a href=\"klein-umfragen.htm\">5</a> <a href=\"klein-auszeichnung.htm\">6</a> "
                    "<a href=\"klein-verschachtelt.htm\">7</a> <a href=\"klein-vielparteien.htm\">8</a></p>\n");
  write_page(root, "umfragen/feindselig.htm", hostile_poll_page(12'600));
  write_page(root, "umfragen/auszeichnung.htm", hostile_markup_page(1'600'000));
  write_page(root, "umfragen/verschachtelt.htm", nested_tables_page(3'000, 60'000));
  write_page(root, "umfragen/vielparteien.htm", crowded_sonstige_page(16'000));
  write_page(root, "umfragen/klein-umfragen.htm", hostile_poll_page(40));
  write_page(root, "umfragen/klein-auszeichnung.htm", hostile_markup_page(20'000));
  write_page(root, "umfragen/klein-verschachtelt.htm", nested_tables_page(40, 40));
  write_page(root, "umfragen/klein-vielparteien.htm", crowded_sonstige_page(60));
}

void write_hostile_poll_mirror(const fs::path& root) {
  write_start_pages(root, "<p><a href=\"feindselig.htm\">1</a></p>\n");
  write_page(root, "umfragen/feindselig.htm", hostile_poll_page(12'600));
}

// With zero polls the linked page still holds a table with its heading row.
void write_large_mirror(const fs::path& root, std::size_t polls) {
  write_start_pages(root, "<p><a href=\"grossumfrage.htm\">Großumfrage</a></p>\n");
  write_page(root, "umfragen/grossumfrage.htm", large_institute_page(polls));
}

}  // namespace stimmwaage::testing
