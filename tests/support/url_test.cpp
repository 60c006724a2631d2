/*
 * Compares the results of three URL helpers with literal strings. Link resolution is driven by a
 * parameterized table of base, href and expected result, so a new case is one more row; a base
 * that cannot be used has a test of its own, because the table's test body demands a value. The
 * helpers for the fragment and the path work on a single string and are checked directly.
 */
#include "support/url.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

// The two bases differ in depth, one folder against two, which decides how far a ".." climbs.
constexpr const char* INSTITUTE_PAGE = "https://www.stimmwaage.example/umfragen/forsa.htm";
constexpr const char* STATE_PAGE = "https://www.stimmwaage.example/umfragen/landtage/bayern.htm";

struct Resolution {
  const char* base;
  const char* href;
  const char* expected;
};

// Holds no state of its own; through it each row of the table below becomes a separate test.
class ResolveLink : public ::testing::TestWithParam<Resolution> {};

TEST_P(ResolveLink, ResolvesLikeABrowser) {
  const Resolution& c = GetParam();
  const std::optional<std::string> resolved = resolve_link(c.base, c.href);
  // Ends the case before the dereference below, since reading an empty optional is undefined
  // behaviour.
  ASSERT_TRUE(resolved.has_value()) << c.href;
  EXPECT_EQ(*resolved, c.expected) << "href: " << c.href;
}

// Surplus ".." segments stop at the root, so four of them from /umfragen/landtage/ still give
// /x.htm. A query alone keeps the base's file name, and an empty href gives the base without its
// fragment. Blanks around the href, and line breaks and tabs even inside it, vanish. Escapes
// already present keep their case, while raw bytes are escaped in lower case: C3 BC becomes %c3%bc
// and an inner blank %20.
INSTANTIATE_TEST_SUITE_P(
    Links, ResolveLink,
    ::testing::Values(
        Resolution{INSTITUTE_PAGE, "allensbach.htm", "https://www.stimmwaage.example/umfragen/allensbach.htm"},
        Resolution{INSTITUTE_PAGE, "landtage/", "https://www.stimmwaage.example/umfragen/landtage/"},
        Resolution{INSTITUTE_PAGE, "./archiv/2021.htm", "https://www.stimmwaage.example/umfragen/archiv/2021.htm"},
        Resolution{INSTITUTE_PAGE, "/umfragen/laender.htm", "https://www.stimmwaage.example/umfragen/laender.htm"},
        Resolution{STATE_PAGE, "../forsa.htm", "https://www.stimmwaage.example/umfragen/forsa.htm"},
        Resolution{STATE_PAGE, "../../ergebnisse/", "https://www.stimmwaage.example/ergebnisse/"},
        Resolution{STATE_PAGE, "../../../../x.htm", "https://www.stimmwaage.example/x.htm"},
        Resolution{STATE_PAGE, "nrw.htm?sort=datum", "https://www.stimmwaage.example/umfragen/landtage/nrw.htm?sort=datum"},
        Resolution{STATE_PAGE, "?jahr=2023", "https://www.stimmwaage.example/umfragen/landtage/bayern.htm?jahr=2023"},
        Resolution{INSTITUTE_PAGE, "forsa.htm#x", "https://www.stimmwaage.example/umfragen/forsa.htm"},
        Resolution{INSTITUTE_PAGE, "#oben", "https://www.stimmwaage.example/umfragen/forsa.htm"},
        Resolution{"https://www.stimmwaage.example/umfragen/forsa.htm#unten", "", "https://www.stimmwaage.example/umfragen/forsa.htm"},
        Resolution{INSTITUTE_PAGE, "  \n emnid.htm\t ", "https://www.stimmwaage.example/umfragen/emnid.htm"},
        Resolution{INSTITUTE_PAGE, "land\ntage/\r\nnrw.\thtm", "https://www.stimmwaage.example/umfragen/landtage/nrw.htm"},
        Resolution{INSTITUTE_PAGE, "https://andere-seite.example/umfragen/forsa.htm",
                   "https://andere-seite.example/umfragen/forsa.htm"},
        Resolution{INSTITUTE_PAGE, "//andere-seite.example/a.htm", "https://andere-seite.example/a.htm"},
        Resolution{"http://127.0.0.1:8123/umfragen/", "forsa.htm", "http://127.0.0.1:8123/umfragen/forsa.htm"},
        Resolution{INSTITUTE_PAGE, "landtage/th%C3%BCringen.htm", "https://www.stimmwaage.example/umfragen/landtage/th%C3%BCringen.htm"},
        Resolution{INSTITUTE_PAGE, "landtage/th\xC3\xBCringen neu.htm", "https://www.stimmwaage.example/umfragen/landtage/th%c3%bcringen%20neu.htm"},
        Resolution{INSTITUTE_PAGE, "javascript:void(0)", "javascript:void(0)"},
        Resolution{INSTITUTE_PAGE, "mailto:redaktion@stimmwaage.example", "mailto:redaktion@stimmwaage.example"}));

TEST(ResolveLinkFailure, GivesNoValueForAnUnusableBase) {
  // The href alone would be fine; without a scheme in the base there is nothing to resolve it
  // against.
  EXPECT_FALSE(resolve_link("kein absoluter Ort", "forsa.htm").has_value());
}

TEST(UrlParts, DropFragmentCutsAtTheFirstHash) {
  // The second hash lies in the part cut off; a search from the end would leave #x behind.
  EXPECT_EQ(drop_fragment("https://h/umfragen/forsa.htm#x#y"), "https://h/umfragen/forsa.htm");
  EXPECT_EQ(drop_fragment("https://h/umfragen/"), "https://h/umfragen/");
}

TEST(UrlParts, PathLeavesOutHostQueryAndFragment) {
  EXPECT_EQ(url_path("https://www.stimmwaage.example/umfragen/landtage/index.htm?a=1#b"),
            "/umfragen/landtage/index.htm");
  EXPECT_EQ(url_path("http://127.0.0.1:8123/umfragen/"), "/umfragen/");
  EXPECT_EQ(url_path("https://www.stimmwaage.example"), "");
  // A query may follow the host directly, and the slashes in its value must not be taken for the
  // start of a path.
  EXPECT_EQ(url_path("https://www.stimmwaage.example?x=/umfragen/"), "");
  EXPECT_EQ(url_path("/umfragen/forsa.htm#oben"), "/umfragen/forsa.htm");
  // Without "//" after the scheme there is no host, so everything behind the colon counts as the
  // path.
  EXPECT_EQ(url_path("javascript:void(0)"), "void(0)");
}

}  // namespace
}  // namespace stimmwaage::support
