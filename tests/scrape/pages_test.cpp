/*
 * Checks the helpers that a crawl of the poll site leans on: sorting a page by its URL, naming the
 * state it covers, deciding whether a link belongs to the crawl, naming the stored copy, listing
 * the start pages and reading a heading out of the HTML. Most tests walk a table of inputs and
 * expected results and print the input on a mismatch, so a new case is one more row. URLs are
 * built on one fixed local site, and the helpers that take a site are given that same one. Nothing
 * is fetched or stored; the checks work on strings alone.
 */
#include "scrape/pages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/site_address.hpp"

namespace stimmwaage::scrape {
namespace {

// A site other than the build setting, so that nothing holds on to that one.
const support::SiteAddress SITE = support::site_address_from("http://127.0.0.1:8765/");

// Joins without adding or removing a slash, so a path brings its own leading one, and an empty
// path gives the bare base.
std::string on_site(std::string_view path) { return SITE.base + std::string(path); }

// The folder, the file name and the exact ending decide; query and fragment do not count.
// bayern.htm?x=1#top is still a landtag page, while bayern.html is other.
TEST(PageKind, ClassifiesPollPagesByTheirPath) {
  const struct {
    const char* path;
    const char* kind;
  } cases[] = {
      {"/umfragen/landtage/", "landtag_index"},
      {"/umfragen/landtage/index.htm", "landtag_index"},
      {"/umfragen/landtage/bayern.htm", "landtag"},
      {"/umfragen/landtage/bayern.htm?x=1#top", "landtag"},
      {"/umfragen/europawahl.htm", "europawahl"},
      {"/umfragen/laender.htm", "bundestag_laender"},
      {"/umfragen/archiv/2021.htm", "bundestag_archive"},
      {"/umfragen/archiv/", "bundestag_archive"},
      {"/umfragen/", "bundestag_overview"},
      {"/umfragen/index.htm", "bundestag_overview"},
      {"/umfragen/allensbach.htm", "bundestag_institute"},
      {"/umfragen/foo.html", "other"},
      {"/umfragen/landtage/bayern.html", "other"},
      {"/ergebnisse/", "other"},
      {"", "other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_kind_name(page_kind(on_site(c.path))), c.kind) << c.path;
  }
  // Text without scheme or path must sort as other; an exception here would fail the test.
  EXPECT_EQ(page_kind("not a url at all"), PageKind::other);
}

// The section counts only on the laender page: Bayern given with /umfragen/ still yields
// Deutschland. There the "(Bundestagswahl)" ending goes first, then blanks and no-break spaces,
// then the umlaut is folded; if nothing is left, the result is Bundeslaender. A state file that is
// not known gives its bare name, as xyz does, and pages without one jurisdiction give an empty
// text.
TEST(JurisdictionForUrl, FollowsThePageKindTheStateFileAndTheSection) {
  const struct {
    const char* path;
    const char* section;
    const char* jurisdiction;
  } cases[] = {
      {"/umfragen/landtage/nrw.htm", "", "Nordrhein-Westfalen"},
      {"/umfragen/landtage/thueringen.htm", "", "Thueringen"},
      {"/umfragen/landtage/xyz.htm", "", "xyz"},
      {"/umfragen/laender.htm", "Thüringen (Bundestagswahl)", "Thueringen"},
      {"/umfragen/laender.htm", "  Baden-Württemberg\u00A0(Bundestagswahl) ", "Baden-Wuerttemberg"},
      {"/umfragen/laender.htm", "", "Bundeslaender"},
      {"/umfragen/laender.htm", "(Bundestagswahl)", "Bundeslaender"},
      {"/umfragen/", "Bayern", "Deutschland"},
      {"/umfragen/archiv/2013.htm", "", "Deutschland"},
      {"/umfragen/forsa.htm", "", "Deutschland"},
      {"/umfragen/europawahl.htm", "", "Deutschland"},
      {"/umfragen/landtage/", "", ""},
      {"/impressum.htm", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jurisdiction_for_url(on_site(c.path), c.section), c.jurisdiction)
        << c.path << " / " << c.section;
  }
}

TEST(AsciiStateName, FoldsOnlyTheTwoUmlautStates) {
  EXPECT_EQ(ascii_state_name(" Baden-Württemberg "), "Baden-Wuerttemberg");
  EXPECT_EQ(ascii_state_name("Thüringen"), "Thueringen");
  EXPECT_EQ(ascii_state_name("Schleswig-Holstein\u00A0"), "Schleswig-Holstein");
  // A general replacement of ü by ue would give Gruene here; the folding is tied to the state
  // names.
  EXPECT_EQ(ascii_state_name("Grüne"), "Grüne");
}

TEST(IsRelevantUrl, KeepsTheCrawlInsideThePollFolders) {
  const struct {
    // An owned string, because on_site returns a temporary that a const char* member would
    // outlive.
    std::string url;
    bool relevant;
  } cases[] = {
      {on_site("/umfragen/"), true},
      {on_site("/umfragen/#oben"), true},
      {on_site("/umfragen/landtage/"), true},
      {on_site("/umfragen/landtage/index.htm"), true},
      {on_site("/umfragen/landtage/bayern.htm"), true},
      {on_site("/umfragen/laender.htm"), true},
      {on_site("/umfragen/europawahl.htm"), true},
      {on_site("/umfragen/archiv/2021.htm"), true},
      {on_site("/umfragen/forsa.htm"), true},
      {on_site("/umfragen/forsa.htm#t1"), true},
      {on_site("/umfragen/faq.htm"), false},
      {on_site("/umfragen/index.htm"), false},
      {on_site("/umfragen/links.htm"), false},
      {on_site("/umfragen/europa.htm"), false},
      {on_site("/umfragen/methodik.htm"), false},
      {on_site("/umfragen/archiv/alt/2021.htm"), false},
      {on_site("/umfragen/archiv/21.htm"), false},
      {on_site("/umfragen/archiv/"), false},
      {on_site("/umfragen/landtage/alt/bayern.htm"), false},
      {on_site("/umfragen/forsa.html"), false},
      {on_site("/ergebnisse/bundestag.htm"), false},
      {on_site("/UMFRAGEN/forsa.htm"), false},
      {"https://elsewhere.example/umfragen/forsa.htm", false},
      // Only the given site counts, not the build setting nor a longer port on the same host.
      {std::string(STIMMWAAGE_BASE_URL_DEFAULT) + "/umfragen/forsa.htm", false},
      {"http://127.0.0.1:87650/umfragen/forsa.htm", false},
      {"/umfragen/forsa.htm", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_relevant_url(c.url, SITE), c.relevant) << c.url;
  }
}

// A run of unsafe characters becomes one underscore, but an underscore already in the path is kept
// beside it: in /a_%20_b.htm the percent sign adds a second one, giving a__20_b.htm. Outer slashes
// are dropped before that, so /umfragen/ gets no trailing underscore, while the two bad bytes in
// the last row still leave one. Query and fragment are cut, and .html is added even after .htm.
TEST(SafeFilename, MakesTheStoredCopysNameFromThePath) {
  const struct {
    std::string url;
    const char* name;
  } cases[] = {
      {on_site("/umfragen/"), "umfragen.html"},
      {on_site("/umfragen/landtage/bayern.htm"), "umfragen_landtage_bayern.htm.html"},
      {on_site("/umfragen/archiv/2021.htm?jahr=1#x"), "umfragen_archiv_2021.htm.html"},
      {on_site(""), "index.html"},
      {on_site("/"), "index.html"},
      {on_site("/a b/%C3%BC~ü//x.htm"), "a_b_C3_BC_x.htm.html"},
      {on_site("/a_%20_b.htm"), "a__20_b.htm.html"},
      // Bytes that are no UTF-8 are unsafe characters too.
      {on_site("/umfragen/th\xFCringen\xC3.htm"), "umfragen_th_ringen_.htm.html"},
      {on_site("/\xFF\xFE/"), "_.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_filename(c.url), c.name) << c.url;
  }
}

// The pages are checked by position, so a change of their order fails too.
TEST(StartUrls, AreTheFourStartPagesOnTheGivenSite) {
  const auto urls = start_urls(SITE);
  EXPECT_EQ(urls[0], on_site("/umfragen/"));
  EXPECT_EQ(urls[1], on_site("/umfragen/landtage/"));
  EXPECT_EQ(urls[2], on_site("/umfragen/laender.htm"));
  EXPECT_EQ(urls[3], on_site("/umfragen/europawahl.htm"));
}

// Text is cut at the first square bracket and blanks are collapsed, so "Forsa [a] Umfragen [b]"
// gives Forsa. A title table left empty by that passes the turn to the title element, even one
// that stands later than a heading. A title element that is present but empty ends the search with
// an empty result. Headings are taken in document order, not by rank, and h3 is passed over.
TEST(TitleFromSoup, PrefersTheTitleTableThenTheTitleThenTheFirstHeading) {
  const struct {
    const char* html;
    const char* title;
  } cases[] = {
      {"<title>T</title><table class='x title'><tr><td> Sonntagsfrage\n Bundestagswahl "
       "[<a>mehr</a>] </td></tr></table>",
       "Sonntagsfrage Bundestagswahl"},
      {"<table class=title><tr><td>Forsa [a] Umfragen [b]</td></tr></table>", "Forsa"},
      {"<table class=title><tr><td>Allensbach (Institut f&uuml;r Demoskopie)</td></tr></table>",
       "Allensbach (Institut für Demoskopie)"},
      {"<title> Seitentitel </title><table class=title><tr><td> </td></tr></table>", "Seitentitel"},
      {"<title>Seitentitel</title><table class=title><tr><td>[mehr]</td></tr></table>",
       "Seitentitel"},
      {"<table class=title><tr><td>[mehr]</td></tr></table><h1>Kopf</h1><title>Danach</title>", "Danach"},
      {"<h2>Vorher</h2><table class=title><tr><td> </td></tr></table><h1>Danach</h1>", "Vorher"},
      {"<head><title></title></head><body><h1>H</h1></body>", ""},
      {"<body><h3>x</h3><h2>Zweite&nbsp;Ebene</h2><h1>Erste</h1></body>", "Zweite Ebene"},
      {"<p>nichts</p>", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_heading(support::HtmlDocument::parse(c.html)), c.title) << c.html;
  }
}

}  // namespace
}  // namespace stimmwaage::scrape
