/*
 * Runs HttpClient against a local MirrorServer and checks the response fields, the reuse of
 * connections and cookies, redirects, decompression and errors. A test first arranges how the
 * server treats a path, then sends requests, then reads what the server recorded. Failed requests
 * throw RequestError, whose text request_error_text hands back for comparison; it names the
 * address that was asked for. The two parameterised suites run one test body over several broken
 * transports and wrong answers, with short limits so that a stalled transfer ends within seconds.
 */
#include "support/http_client.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/mirror_server.hpp"

namespace stimmwaage::support {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using stimmwaage::testing::MirrorServer;

constexpr const char* USER_AGENT = "stimmwaage-data-extractor/1.0 (+local research)";
constexpr auto SHORT_CONNECT = std::chrono::milliseconds(2000);
constexpr auto SHORT_LOW_SPEED = std::chrono::seconds(1);

// Binary mode keeps the bytes comparable with a response body. A file that cannot be opened gives
// an empty text, which shows up as a failed comparison and not as an error here.
std::string mirror_file(const std::string& relative) {
  std::ifstream in(MirrorServer::default_root() / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The other members keep the defaults of HttpLimits, so a test that needs a deadline or a size cap
// sets it on the returned value.
HttpLimits short_limits() {
  HttpLimits limits;
  limits.connect_timeout = SHORT_CONNECT;
  limits.low_speed_time = SHORT_LOW_SPEED;
  return limits;
}

HttpClient short_limit_client() { return HttpClient(USER_AGENT, short_limits()); }

// The text of the RequestError that the call throws; fails the test when it throws none.
std::string request_error_text(const std::function<void()>& call) {
  // Only RequestError is caught. Any other exception leaves this function and fails the test as
  // unexpected.
  try {
    call();
  } catch (const RequestError& error) {
    return error.what();
  }
  // ADD_FAILURE notes the failure without leaving the function, so the caller goes on with an
  // empty text and its own checks will usually fail as well.
  ADD_FAILURE() << "no RequestError thrown";
  return {};
}

TEST(HttpClient, FetchesAPageWithTheCallersUserAgent) {
  MirrorServer server;
  HttpClient client(USER_AGENT);

  const HttpResponse response = client.get(server.url("/umfragen/"));

  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, mirror_file("umfragen/index.htm"));
  EXPECT_EQ(response.content_type, "text/html");
  EXPECT_EQ(response.effective_url, server.url("/umfragen/"));
  // ASSERT ends the test here if nothing was recorded, because the next line reads the first
  // entry.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].user_agent, USER_AGENT);
}

TEST(HttpClient, ReportsTheDeclaredContentType) {
  MirrorServer server;
  server.set_charset("/umfragen/landtage/nrw.htm", "windows-1252");
  HttpClient client(USER_AGENT);

  // The header value is passed on whole, with its charset parameter.
  EXPECT_EQ(client.get(server.url("/umfragen/landtage/nrw.htm")).content_type, "text/html; charset=windows-1252");
}

TEST(HttpClient, ReusesOneConnectionForSeveralRequests) {
  MirrorServer server;
  HttpClient client(USER_AGENT);

  for (const char* path : {"/umfragen/", "/umfragen/forsa.htm", "/umfragen/landtage/", "/umfragen/europawahl.htm"}) {
    client.get(server.url(path));
  }

  // Both counts are needed: four requests reached the server, and they came over a single
  // connection.
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(server.connection_count(), 1u);
}

TEST(HttpClient, KeepsCookiesForItsOwnRequestsOnly) {
  MirrorServer server;
  server.set_cookie("/umfragen/", "sitzung=a1b2c3; Path=/");
  HttpClient client(USER_AGENT);

  client.get(server.url("/umfragen/"));
  client.get(server.url("/umfragen/forsa.htm"));
  // A second client asks for the same page while the first still holds the cookie. Its empty
  // cookie header shows that cookies belong to one client object and are not shared within the
  // process.
  HttpClient(USER_AGENT).get(server.url("/umfragen/forsa.htm"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].cookie, "");
  EXPECT_EQ(requests[1].cookie, "sitzung=a1b2c3");
  EXPECT_EQ(requests[2].cookie, "");
}

TEST(HttpClient, ErrorStatusThrowsNamingStatusAndAddress) {
  MirrorServer server;
  server.fail_with("/umfragen/", 503);
  HttpClient client(USER_AGENT);

  EXPECT_EQ(request_error_text([&] { client.get(server.url("/umfragen/")); }),
            "HTTP 503 for " + server.url("/umfragen/"));
  // Nothing is arranged for this path; the 404 comes from the mirror having no such page.
  EXPECT_EQ(request_error_text([&] { client.get(server.url("/umfragen/gibt-es-nicht.htm")); }),
            "HTTP 404 for " + server.url("/umfragen/gibt-es-nicht.htm"));
}

TEST(HttpClient, StaysUsableAfterAFailedRequest) {
  MirrorServer server;
  // The last argument limits the failure to one request, so the second one below gets the real
  // page.
  server.fail_with("/umfragen/forsa.htm", 500, 1);
  HttpClient client(USER_AGENT);

  EXPECT_THROW(client.get(server.url("/umfragen/forsa.htm")), RequestError);
  EXPECT_EQ(client.get(server.url("/umfragen/forsa.htm")).body, mirror_file("umfragen/forsa.htm"));
}

TEST(HttpClient, FollowsRedirects) {
  MirrorServer server;
  server.redirect("/umfragen/forsa-alt.htm", "/umfragen/forsa.htm");
  HttpClient client(USER_AGENT);

  const HttpResponse moved = client.get(server.url("/umfragen/forsa-alt.htm"));
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(moved.body, mirror_file("umfragen/forsa.htm"));
  // The address is the one that finally answered, and the status is that of the last answer, not
  // of the redirect.
  EXPECT_EQ(moved.effective_url, server.url("/umfragen/forsa.htm"));

  // A folder address without its slash, as web servers answer it.
  EXPECT_EQ(client.get(server.url("/umfragen/landtage")).effective_url, server.url("/umfragen/landtage/"));
}

TEST(HttpClient, RefusesRedirectsToOtherProtocolsAndEndlessRedirects) {
  MirrorServer server;
  server.redirect("/umfragen/datei.htm", "file:///etc/passwd");
  // The path redirects to itself, so only a limit on the number of redirects can end the request.
  server.redirect("/umfragen/kreis.htm", "/umfragen/kreis.htm");
  HttpClient client(USER_AGENT);

  EXPECT_THROW(client.get(server.url("/umfragen/datei.htm")), RequestError);
  EXPECT_THAT(request_error_text([&] { client.get(server.url("/umfragen/kreis.htm")); }),
              EndsWith("for " + server.url("/umfragen/kreis.htm")));
  // The file protocol has to be refused as a starting address too; the redirect case above does
  // not show that.
  EXPECT_THROW(client.get("file:///etc/passwd"), RequestError);
}

TEST(HttpClient, UndoesTransferCompression) {
  MirrorServer server;
  server.gzip("/umfragen/forsa.htm");
  HttpClient client(USER_AGENT);

  EXPECT_EQ(client.get(server.url("/umfragen/forsa.htm")).body, mirror_file("umfragen/forsa.htm"));
  // The server records the request header, which shows that the client itself offered gzip.
  // Comparing the body with the plain file shows that it was unpacked.
  EXPECT_THAT(server.requests().back().accept_encoding, HasSubstr("gzip"));
}

// One way for the transport to break: arrange sets it up on the server before the request.
// GoogleTest finds PrintTo through the argument type and prints the name in messages in place of
// the raw bytes of the object.
struct TransportFailure {
  const char* name;
  std::function<void(MirrorServer&)> arrange;
  friend void PrintTo(const TransportFailure& c, std::ostream* out) { *out << c.name; }
};

class HttpClientTransportFailure : public ::testing::TestWithParam<TransportFailure> {};

TEST_P(HttpClientTransportFailure, ThrowsNamingTheAddressWithinTheLimits) {
  MirrorServer server;
  server.serve("/umfragen/langsam.htm", "<html><p>Sonntagsfrage</p></html>");  // 34 bytes
  GetParam().arrange(server);
  HttpClient client = short_limit_client();
  const std::string address = server.url("/umfragen/langsam.htm");

  const auto started = std::chrono::steady_clock::now();
  const std::string text = request_error_text([&] { client.get(address); });
  // At 1.5 s for each of the 34 bytes the trickle would last 51 s, and the silent server waits 30
  // s. A bound of 25 s can therefore only be met if the client gives up by its own limits.
  const auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_THAT(text, EndsWith(" for " + address));
  // A success status may have arrived before the transfer broke. The text must then speak of the
  // broken transfer and not report that status as the error.
  EXPECT_THAT(text, Not(HasSubstr("HTTP 2")));
  // Far less than the 34 bytes would take at the trickle's pace, or the delay would last.
  EXPECT_LT(elapsed, std::chrono::seconds(25));
}

// The last argument names each test after its case. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Failures, HttpClientTransportFailure,
    ::testing::Values(
        TransportFailure{"DroppedConnection", [](MirrorServer& s) { s.drop_connection("/umfragen/langsam.htm"); }},
        TransportFailure{"TrickleBelowTheLowSpeedLimit",
                         [](MirrorServer& s) { s.trickle("/umfragen/langsam.htm", std::chrono::milliseconds(1500)); }},
        TransportFailure{"SilentBeforeTheAnswer",
                         [](MirrorServer& s) { s.delay("/umfragen/langsam.htm", std::chrono::seconds(30)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that answers, but wrongly: each ends the request with a text that names the fault,
// and the client is usable for the next request.
struct AnswerFault {
  const char* name;
  std::function<void(MirrorServer&, const std::string& path)> arrange;
  // Has to occur in the error text; the address that follows it is checked separately.
  const char* text;
  friend void PrintTo(const AnswerFault& c, std::ostream* out) { *out << c.name; }
};

class HttpClientAnswerFault : public ::testing::TestWithParam<AnswerFault> {};

TEST_P(HttpClientAnswerFault, ThrowsNamingTheFaultAndStaysUsable) {
  MirrorServer server;
  const std::string path = "/umfragen/forsa.htm";
  GetParam().arrange(server, path);
  HttpLimits limits = short_limits();
  // These two values appear in the texts expected below, 1500 ms as "1.5 s" and 1 << 20 as
  // "1048576 bytes", so both places have to change together.
  limits.deadline = std::chrono::milliseconds(1500);
  limits.max_body_bytes = std::size_t{1} << 20;
  HttpClient client(USER_AGENT, limits);

  const auto started = std::chrono::steady_clock::now();
  const std::string text = request_error_text([&] { client.get(server.url(path)); });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_THAT(text, HasSubstr(GetParam().text));
  EXPECT_THAT(text, EndsWith(" for " + server.url(path)));

  // Takes the fault off the path. The same client then has to fetch the real page, which fails if
  // the broken answer left it in a bad state.
  server.reset(path);
  EXPECT_EQ(client.get(server.url(path)).body, mirror_file("umfragen/forsa.htm"));
}

// The bodies in the cap cases are just over the limit of 1048576 bytes, with 1048577 and 1048586,
// and give the same text whether or not a length was announced. For lie_about_length a positive
// number announces more than is sent and a negative one less, hence "shorter" for 100 and "longer"
// for -100.
INSTANTIATE_TEST_SUITE_P(
    Faults, HttpClientAnswerFault,
    ::testing::Values(
        // One byte every 100 ms keeps above the low-speed limit; only the deadline ends it.
        AnswerFault{"DripBelowTheDeadline",
                    [](MirrorServer& s, const std::string& p) { s.trickle(p, std::chrono::milliseconds(100)); },
                    "no complete answer within the deadline of 1.5 s"},
        AnswerFault{"BodyOverTheCapWithoutALength",
                    [](MirrorServer& s, const std::string& p) { s.oversize(p, (std::size_t{1} << 20) + 1); },
                    "answer larger than the limit of 1048576 bytes"},
        AnswerFault{"AnnouncedLengthOverTheCap",
                    [](MirrorServer& s, const std::string& p) {
                      s.serve(p, std::string((std::size_t{1} << 20) + 10, 'x'));
                    },
                    "answer larger than the limit of 1048576 bytes"},
        AnswerFault{"BodyShorterThanAnnounced",
                    [](MirrorServer& s, const std::string& p) { s.lie_about_length(p, 100); },
                    "answer shorter than its Content-Length"},
        AnswerFault{"BodyLongerThanAnnounced",
                    [](MirrorServer& s, const std::string& p) { s.lie_about_length(p, -100); },
                    "answer longer than its Content-Length"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, AServerThatStopsAnsweringGivesARequestError) {
  MirrorServer server;
  // The server answers one request and then stops. The first get is not wrapped, so a failure
  // there would end the test as an unexpected exception.
  server.stop_after(1);
  HttpClient client = short_limit_client();
  client.get(server.url("/umfragen/forsa.htm"));
  EXPECT_THAT(request_error_text([&] { client.get(server.url("/umfragen/forsa.htm")); }),
              EndsWith(" for " + server.url("/umfragen/forsa.htm")));
}

TEST(HttpClient, RefusedConnectionThrowsNamingTheAddress) {
  std::string address;
  {
    // The server is destroyed at the end of this block and only its address is kept, so the
    // request goes to a server that is gone.
    MirrorServer gone;
    address = gone.url("/umfragen/");
  }
  HttpClient client = short_limit_client();

  EXPECT_THAT(request_error_text([&] { client.get(address); }), EndsWith(" for " + address));
}

// --- Turning the bytes into text -------------------------------------------------------

}  // namespace
}  // namespace stimmwaage::support
