// Fetching with retries and the breadth-first crawl, against the local mirror of the site.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mirror_server.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/recording_clock.hpp"
#include "scrape/discovery.hpp"
#include "scrape/pages.hpp"
#include "support/http_client.hpp"

namespace stimmwaage::scrape {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

testing::MirrorServer& mirror() { return testing::mirror_site(); }

// GoogleTest builds a new fixture for each test, so the list of recorded pauses starts empty and
// can be compared as a whole.
class Discovery : public testing::MirrorSiteTest {
 protected:

  support::HttpClient client{"discovery-test"};
  testing::RecordingClock clock;
};

// Cuts off as many characters as the base address has, without comparing them, so it is meant for
// addresses of the mirror only.
std::vector<std::string> paths_of(const std::vector<std::string>& urls) {
  std::vector<std::string> paths;
  for (const std::string& url : urls) paths.push_back(url.substr(mirror().base_url().size()));
  return paths;
}

// Compared as a whole list, so the order counts as well. A new page in the mirror that the crawl
// reaches has to be entered here, and the progress numbers below, written out up to 14, have to
// grow with it.
const std::vector<std::string> MIRROR_CRAWL = {
    "/umfragen/",
    "/umfragen/landtage/",
    "/umfragen/laender.htm",
    "/umfragen/europawahl.htm",
    "/umfragen/allensbach.htm",
    "/umfragen/forsa.htm",
    "/umfragen/archiv/2021.htm",
    "/umfragen/landtage/bayern.htm",
    "/umfragen/landtage/nrw.htm",
    "/umfragen/landtage/index.htm",
    "/umfragen/verian.htm",
    "/umfragen/yougov.htm",
    "/umfragen/gms.htm",
    "/umfragen/ipsos.htm",
};

TEST_F(Discovery, CrawlsThePollSectionBreadthFirstFetchingEachPageOnce) {
  // Taken before the crawl so that the later check measures this crawl alone.
  const int before_faq = mirror().request_count("/umfragen/faq.htm");
  std::vector<std::size_t> progress;
  const DiscoveredPages found = discover_pages(client, clock, site(), [&](std::size_t n) { progress.push_back(n); });

  EXPECT_EQ(paths_of(found.urls), MIRROR_CRAWL);
  EXPECT_THAT(found.failures, IsEmpty());
  // One pause of 0.15 follows each page fetched, the last one included, which gives 14 equal
  // entries.
  EXPECT_EQ(clock.pauses(), std::vector<double>(MIRROR_CRAWL.size(), 0.15));
  EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  // Linked from several pages (forsa.htm, laender.htm, nrw.htm with and without fragment),
  // each is still requested once; irrelevant links are never requested.
  for (const char* path : {"/umfragen/forsa.htm", "/umfragen/laender.htm", "/umfragen/landtage/nrw.htm"}) {
    EXPECT_EQ(mirror().request_count(path), 1) << path;
  }
  EXPECT_EQ(mirror().request_count("/umfragen/faq.htm"), before_faq);
}

TEST_F(Discovery, FailingStartPageIsOneFailureAndItsLinksAreNotFollowed) {
  const std::string overview = mirror().url(touch("/umfragen/"));
  // Without a third argument the path goes on failing, so the retries cannot rescue it.
  mirror().fail_with("/umfragen/", 503);

  const DiscoveredPages found = discover_pages(client, clock, site());

  ASSERT_EQ(found.failures.size(), 1u);
  EXPECT_EQ(found.failures[0].url, overview);
  EXPECT_EQ(found.failures[0].error, "HTTP 503 for " + overview);
  const std::vector<std::string> paths = paths_of(found.urls);
  // Only the overview links to the institute pages and the archive.
  EXPECT_THAT(paths, ::testing::Not(::testing::Contains(HasSubstr("allensbach"))));
  EXPECT_THAT(paths, ::testing::Not(::testing::Contains(HasSubstr("archiv"))));
  EXPECT_THAT(paths, ::testing::Contains("/umfragen/landtage/bayern.htm"));
  // Three attempts with their two waits, and no page pause after the failed page.
  const std::vector<double> pauses = clock.pauses();
  // Must stop the test if it fails, since the next check steps two places into the list.
  ASSERT_GE(pauses.size(), 2u);
  EXPECT_THAT(std::vector<double>(pauses.begin(), pauses.begin() + 2), ElementsAre(0.75, 1.5));
  // Two retry waits for the failed page plus one pause for each page found. The failed page is
  // missing from urls and adds no pause.
  EXPECT_EQ(pauses.size(), 2 + found.urls.size());
}

// The wait doubles from 0.75 to 1.5, and none follows the third attempt, because after it the
// error is passed on to the caller.
TEST_F(Discovery, FetchMakesThreeAttemptsAndReportsTheLastError) {
  const std::string url = mirror().url(touch("/umfragen/forsa.htm"));
  const int before = mirror().request_count("/umfragen/forsa.htm");
  mirror().fail_with("/umfragen/forsa.htm", 503);

  try {
    fetch(client, url, clock);
    FAIL() << "fetch returned for a page that always answers 503";
  } catch (const support::RequestError& error) {
    EXPECT_EQ(std::string(error.what()), "HTTP 503 for " + url);
  }
  EXPECT_EQ(mirror().request_count("/umfragen/forsa.htm") - before, 3);
  EXPECT_THAT(clock.pauses(), ElementsAre(0.75, 1.5));
}

TEST_F(Discovery, FetchRecoversWhenALaterAttemptSucceeds) {
  const std::string url = mirror().url(touch("/umfragen/allensbach.htm"));
  // Only the first two requests fail, so the third and last attempt gets the page. The waits are
  // the same as for a complete failure.
  mirror().fail_with("/umfragen/allensbach.htm", 500, 2);

  const std::string text = fetch(client, url, clock);

  // The page is windows-1252 without a declared charset: detection decodes it.
  EXPECT_THAT(text, HasSubstr("Institut für Demoskopie"));
  EXPECT_THAT(clock.pauses(), ElementsAre(0.75, 1.5));
}

// A connection that breaks off without an answer is retried on the same schedule as an HTTP error
// and ends in the same exception type.
TEST_F(Discovery, FetchRetriesADroppedConnection) {
  const std::string url = mirror().url(touch("/umfragen/europawahl.htm"));
  const int before = mirror().request_count("/umfragen/europawahl.htm");
  mirror().drop_connection("/umfragen/europawahl.htm");

  EXPECT_THROW(fetch(client, url, clock), support::RequestError);
  EXPECT_THAT(clock.pauses(), ElementsAre(0.75, 1.5));
  // Only an upper bound for the requests the mirror counted; that there were three attempts
  // follows from the two pauses above.
  EXPECT_LE(mirror().request_count("/umfragen/europawahl.htm") - before, 3);
}

TEST_F(Discovery, StartAddressesOutsideThePollSectionAreNotFetched) {
  // Refused are a path outside the section, the index.htm spelling of the overview and another
  // host, each for a different reason.
  const std::vector<std::string> starts = {mirror().url("/ergebnisse/"), mirror().url("/umfragen/index.htm"),
                                           "https://andere-seite.example/umfragen/",
                                           mirror().url("/umfragen/europawahl.htm#oben")};
  const DiscoveredPages found = discover_pages(client, clock, site(), starts);

  // Only the fragment variant is relevant; the crawl goes on from there.
  ASSERT_FALSE(found.urls.empty());
  // The address is reported without "#oben", so the fragment is removed before the page is
  // recorded.
  EXPECT_EQ(found.urls.front(), mirror().url("/umfragen/europawahl.htm"));
  EXPECT_THAT(found.failures, IsEmpty());
}

}  // namespace
}  // namespace stimmwaage::scrape
