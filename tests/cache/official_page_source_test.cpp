/*
 * Checks how read_or_fetch_official_html gets a page's text: an existing cache file is read
 * without a request, otherwise the page is fetched from the mirror server, stored byte for byte
 * and returned as UTF-8. The tests pick their page from the catalogue, whose raw_path names the
 * cache file, and either write that file first or leave it to the fetch. A failure shows as an
 * empty text.
 */
#include "cache/official/official_page_source.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "cache/monitor/catalogue.hpp"
#include "cache/monitor/site_access.hpp"
#include "cache/official/official_parsing.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;

const fs::path MIRROR = testing::MirrorServer::default_root();

class OfficialPageSourceTest : public testing::MirrorSiteTest {
 protected:
  // The overview page row of the catalogue for a path.
  OfficialPageRow overview(std::string_view path) const {
    // The match is returned as a copy, because the list lives just as long as the loop.
    for (const OfficialPageRow& page : official_page_rows(paths_, site())) {
      if (page.url == mirror().url("/" + std::string(path))) return page;
    }
    ADD_FAILURE() << "no catalogue page " << path;
    return {};
  }
  static fs::path file_of(const OfficialPageRow& page) { return page.raw_path; }
  std::string read(const OfficialPageRow& page) { return read_or_fetch_official_html(page, client_); }

  // Declared before paths_, which is built from its path.
  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
  support::HttpClient client_{std::string(MONITOR_USER_AGENT)};
};

bool contains(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

std::vector<std::string> parties(const OfficialResultRows& rows) {
  std::vector<std::string> out;
  for (const OfficialResultRow& row : rows) out.push_back(row.party);
  return out;
}

// The change check stores each answer's bytes unchanged: an ISO-8859-1 page must read back with
// its umlauts, not as replacement characters that no longer map to the party codes.
TEST_F(OfficialPageSourceTest, ACacheFileOfRawIsoBytesReadsWithItsUmlauts) {
  const OfficialPageRow page = overview("ergebnisse/europa.htm");
  const std::string raw = support::read_file(MIRROR / "ergebnisse/europa.htm");
  // Makes sure the mirror page does hold the single byte DC for Ü; a page in UTF-8 would pass the
  // checks below without testing the decoding.
  ASSERT_NE(raw.find("GR\xDCNEN"), std::string::npos);
  support::write_file_atomically(file_of(page), raw);
  // An unchanged request count shows that the text came from the file.
  const std::size_t before = mirror().requests().size();
  const std::string html = read(page);
  EXPECT_EQ(mirror().requests().size(), before);
  EXPECT_TRUE(contains(html, "BÜNDNIS 90/DIE GRÜNEN"));
  EXPECT_FALSE(contains(html, "\uFFFD"));
  const OfficialResultRows rows = parse_official_results_html(html, page, {});
  const auto found = parties(rows);
  EXPECT_NE(std::find(found.begin(), found.end(), "GRUENE"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "FREIE WÄHLER"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "ÖDP"), found.end());
}

TEST_F(OfficialPageSourceTest, CacheFilesReadInTheirOwnEncodingWithLfLineEnds) {
  const OfficialPageRow page = overview("ergebnisse/bayern.htm");
  // Valid UTF-8 wins over the charset a page declares. Byte 96 is a control code in ISO-8859-1 but
  // an en dash in windows-1252, so a page declared as the former is read as the latter.
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<p>Grüne</p>", "<p>Grüne</p>"},
      {"UTF-8 that still declares the charset it was fetched in",
       "<meta charset=\"iso-8859-1\"><p>Grüne</p>", "<meta charset=\"iso-8859-1\"><p>Grüne</p>"},
      {"windows-1252 declared as ISO-8859-1", "<meta charset=iso-8859-1><p>Gr\xFCne \x96 5</p>",
       "<meta charset=iso-8859-1><p>Grüne – 5</p>"},
      {"CR LF and lone CR", "<p>a</p>\r\n<p>b</p>\r<p>c</p>\n", "<p>a</p>\n<p>b</p>\n<p>c</p>\n"},
      {"an empty file", "", ""},
  };
  // The same file is overwritten for each case, so no text may be remembered between reads. An
  // empty file counts as cached: a fetch would bring the mirror's page instead.
  for (const auto& c : cases) {
    support::write_file_atomically(file_of(page), c.bytes);
    EXPECT_EQ(read(page), c.text) << c.name;
  }
}

// The cache file holds the bytes as served, as the change check stores them, and reads back
// as the same text.
TEST_F(OfficialPageSourceTest, AFetchedPageIsCachedAsServedAndReadsBackTheSame) {
  const struct {
    std::string path;
    std::optional<std::string> header_charset;
    std::string expected;
  } cases[] = {
      {"ergebnisse/thueringen.htm", std::nullopt, "Landtagswahl Thüringen – Ergebnisse"},
      {"ergebnisse/baden-wuerttemberg.htm", "ISO-8859-1", "Landtagswahl Baden-Württemberg - Ergebnisse"},
      {"ergebnisse/sachsen-anhalt.htm", std::nullopt, "Bündnis 90/Die Grünen"},
      {"ergebnisse/bayern.htm", std::nullopt, "FREIE WÄHLER"},
      {"ergebnisse/bremen.htm", "utf-8", "GRÜNE"},
  };
  for (const auto& c : cases) {
    const OfficialPageRow page = overview(c.path);
    if (c.header_charset) mirror().set_charset(touch("/" + c.path), *c.header_charset);
    const std::string html = read(page);
    EXPECT_TRUE(contains(html, c.expected)) << c.path;
    EXPECT_FALSE(contains(html, "\uFFFD")) << c.path;
    ASSERT_TRUE(fs::exists(file_of(page))) << c.path;
    // Compares raw bytes, so a page converted to UTF-8 before storing would fail here.
    EXPECT_EQ(support::read_file(file_of(page)), support::read_file(testing::MirrorServer::default_root() / c.path))
        << c.path;
    // The second read has the file alone to go by, without the charset of the response header, and
    // must still decode to the same text.
    EXPECT_EQ(read(page), html) << c.path;
  }
}

TEST_F(OfficialPageSourceTest, AFailedFetchGivesAnEmptyTextAndLeavesNoFile) {
  const OfficialPageRow page = overview("ergebnisse/hessen.htm");
  const std::string path = touch("/ergebnisse/hessen.htm");
  // A stored error page would be taken for the real page on the next read and stop further
  // fetches. In this loop it would also keep the second status from being tried.
  for (const int status : {404, 500}) {
    mirror().fail_with(path, status);
    EXPECT_EQ(read(page), "") << status;
    EXPECT_FALSE(fs::exists(file_of(page))) << status;
  }
  // Clears the status 500 so that the dropped connection is what the next read meets.
  mirror().reset(path);
  mirror().drop_connection(path);
  EXPECT_EQ(read(page), "");
  EXPECT_FALSE(fs::exists(file_of(page)));
}

TEST_F(OfficialPageSourceTest, ACacheThatCannotBeWrittenGivesAnEmptyText) {
  const OfficialPageRow page = overview("ergebnisse/hessen.htm");
  // A file where the cache folder should be.
  support::write_file_atomically(paths_.cache_dir / "official_results", "");
  // Nothing makes the fetch itself fail here: a page that cannot be stored is not returned either.
  EXPECT_EQ(read(page), "");
}

}  // namespace
}  // namespace stimmwaage::cache
