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
#include "support/body_decoding.hpp"

namespace stimmwaage::support {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using stimmwaage::testing::MirrorServer;

constexpr const char* USER_AGENT = "stimmwaage-data-extractor/1.0 (+local research)";
constexpr auto SHORT_CONNECT = std::chrono::milliseconds(2000);
constexpr auto SHORT_LOW_SPEED = std::chrono::seconds(1);

std::string mirror_file(const std::string& relative) {
  std::ifstream in(MirrorServer::default_root() / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

HttpClient short_limit_client() { return HttpClient(USER_AGENT, SHORT_CONNECT, SHORT_LOW_SPEED); }

// The text of the RequestError that the call throws; fails the test when it throws none.
std::string request_error_text(const std::function<void()>& call) {
  try {
    call();
  } catch (const RequestError& error) {
    return error.what();
  }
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
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].user_agent, USER_AGENT);
}

TEST(HttpClient, ReportsTheDeclaredContentType) {
  MirrorServer server;
  server.set_charset("/umfragen/landtage/nrw.htm", "windows-1252");
  HttpClient client(USER_AGENT);

  EXPECT_EQ(client.get(server.url("/umfragen/landtage/nrw.htm")).content_type, "text/html; charset=windows-1252");
}

TEST(HttpClient, ReusesOneConnectionForSeveralRequests) {
  MirrorServer server;
  HttpClient client(USER_AGENT);

  for (const char* path : {"/umfragen/", "/umfragen/forsa.htm", "/umfragen/landtage/", "/umfragen/europawahl.htm"}) {
    client.get(server.url(path));
  }

  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_EQ(server.connection_count(), 1u);
}

TEST(HttpClient, KeepsCookiesForItsOwnRequestsOnly) {
  MirrorServer server;
  server.set_cookie("/umfragen/", "sitzung=a1b2c3; Path=/");
  HttpClient client(USER_AGENT);

  client.get(server.url("/umfragen/"));
  client.get(server.url("/umfragen/forsa.htm"));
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
  EXPECT_EQ(request_error_text([&] { client.get(server.url("/umfragen/gibt-es-nicht.htm")); }),
            "HTTP 404 for " + server.url("/umfragen/gibt-es-nicht.htm"));
}

TEST(HttpClient, StaysUsableAfterAFailedRequest) {
  MirrorServer server;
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
  EXPECT_EQ(moved.effective_url, server.url("/umfragen/forsa.htm"));

  // A folder address without its slash, as web servers answer it.
  EXPECT_EQ(client.get(server.url("/umfragen/landtage")).effective_url, server.url("/umfragen/landtage/"));
}

TEST(HttpClient, RefusesRedirectsToOtherProtocolsAndEndlessRedirects) {
  MirrorServer server;
  server.redirect("/umfragen/datei.htm", "file:///etc/passwd");
  server.redirect("/umfragen/kreis.htm", "/umfragen/kreis.htm");
  HttpClient client(USER_AGENT);

  EXPECT_THROW(client.get(server.url("/umfragen/datei.htm")), RequestError);
  EXPECT_THAT(request_error_text([&] { client.get(server.url("/umfragen/kreis.htm")); }),
              EndsWith("for " + server.url("/umfragen/kreis.htm")));
  EXPECT_THROW(client.get("file:///etc/passwd"), RequestError);
}

TEST(HttpClient, UndoesTransferCompression) {
  MirrorServer server;
  server.gzip("/umfragen/forsa.htm");
  HttpClient client(USER_AGENT);

  EXPECT_EQ(client.get(server.url("/umfragen/forsa.htm")).body, mirror_file("umfragen/forsa.htm"));
  EXPECT_THAT(server.requests().back().accept_encoding, HasSubstr("gzip"));
}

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
  const auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_THAT(text, EndsWith(" for " + address));
  EXPECT_THAT(text, Not(HasSubstr("HTTP 2")));
  // Far less than the 34 bytes would take at the trickle's pace, or the delay would last.
  EXPECT_LT(elapsed, std::chrono::seconds(25));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HttpClientTransportFailure,
    ::testing::Values(
        TransportFailure{"DroppedConnection", [](MirrorServer& s) { s.drop_connection("/umfragen/langsam.htm"); }},
        TransportFailure{"TrickleBelowTheLowSpeedLimit",
                         [](MirrorServer& s) { s.trickle("/umfragen/langsam.htm", std::chrono::milliseconds(1500)); }},
        TransportFailure{"SilentBeforeTheAnswer",
                         [](MirrorServer& s) { s.delay("/umfragen/langsam.htm", std::chrono::seconds(30)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, RefusedConnectionThrowsNamingTheAddress) {
  std::string address;
  {
    MirrorServer gone;
    address = gone.url("/umfragen/");
  }
  HttpClient client = short_limit_client();

  EXPECT_THAT(request_error_text([&] { client.get(address); }), EndsWith(" for " + address));
}

// --- Turning the bytes into text -------------------------------------------------------

struct Decoding {
  const char* name;
  std::string body;
  std::optional<std::string> content_type;
  std::vector<std::string> expected_parts;
  friend void PrintTo(const Decoding& c, std::ostream* out) { *out << c.name; }
};

class DecodeBody : public ::testing::TestWithParam<Decoding> {};

TEST_P(DecodeBody, ChoosesTheCharsetAndDecodes) {
  const Decoding& c = GetParam();
  const std::optional<std::string_view> content_type =
      c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;

  const std::string text = decode_body(c.body, content_type);

  for (const std::string& part : c.expected_parts) EXPECT_THAT(text, HasSubstr(part));
}

const std::string ALLENSBACH = mirror_file("umfragen/allensbach.htm");
const std::string NRW = mirror_file("umfragen/landtage/nrw.htm");
const std::string FORSA = mirror_file("umfragen/forsa.htm");
const std::vector<std::string> ALLENSBACH_TEXTS = {"Institut für Demoskopie", "F • 1.034", "01.–12.03.",
                                                   "31\u00a0%", "GRÜNE"};

INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeBody,
    ::testing::Values(
        Decoding{"Windows1252DetectedWithoutDeclaration", ALLENSBACH, std::nullopt, ALLENSBACH_TEXTS},
        Decoding{"Windows1252AlsoDeclared", ALLENSBACH, "text/html; charset=windows-1252", ALLENSBACH_TEXTS},
        Decoding{"DetectionBeatsAWrongDeclaration", NRW, "text/html; charset=UTF-8",
                 {"Veröffentl.", "O • 1.000 06.–12.03.", "Bundesländer"}},
        Decoding{"Utf8Detected", FORSA, "text/html", {"GRÜNE", "<td>−</td>", "T • 2.502"}},
        Decoding{"Utf8DespiteDeclaredLatin1", FORSA, "text/html; charset=ISO-8859-1", {"GRÜNE", "14 %<br>(−1)"}},
        // A lone 0xA0 is a byte that detection has no opinion about.
        Decoding{"TextWithoutCharsetReadsAsLatin1", "Stand:\xa0" "15.03.", "text/plain", {"Stand:\u00a015.03."}},
        Decoding{"DeclaredCharsetWhenNothingIsDetected", "\xa0", "text/html; charset=windows-1252", {"\u00a0"}},
        Decoding{"Utf8WithoutAnyHint", "\xa0", std::nullopt, {"\ufffd"}},
        Decoding{"NonTextTypeFallsBackToUtf8", "\xa0", "application/octet-stream", {"\ufffd"}},
        Decoding{"UndecodableBytesBecomeReplacementCharacters", "caf\xe9", std::nullopt, {"caf\ufffd"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeBodyEdges, EmptyBodyGivesEmptyText) {
  EXPECT_EQ(decode_body("", std::string_view("text/html")), "");
}

TEST(DecodeBodyEdges, ByteOrderMarkIsDropped) {
  EXPECT_EQ(decode_as("\xef\xbb\xbfGR\xc3\x9cNE", "UTF-8"), "GRÜNE");
}

TEST(DecodeBodyEdges, UnknownCharsetReadsAsUtf8) {
  EXPECT_EQ(decode_as("GR\xc3\x9cNE \xff", "x-gibt-es-nicht"), "GRÜNE \ufffd");
}

TEST(DecodeBodyEdges, FixturePagesDecodeWithoutReplacementCharacters) {
  for (const std::string& page : {ALLENSBACH, NRW, FORSA, mirror_file("umfragen/laender.htm")}) {
    EXPECT_THAT(decode_body(page, std::nullopt), Not(HasSubstr("\ufffd")));
  }
}

TEST(DeclaredCharset, ReadsTheContentTypeParameter) {
  EXPECT_EQ(declared_charset(std::string_view("text/html; charset=windows-1252")), "windows-1252");
  EXPECT_EQ(declared_charset(std::string_view("text/html;Charset=\"UTF-8\"")), "UTF-8");
  EXPECT_EQ(declared_charset(std::string_view("application/xhtml+xml; q=1; charset = iso-8859-15")), "iso-8859-15");
  EXPECT_EQ(declared_charset(std::string_view("TEXT/HTML")), "ISO-8859-1");
  EXPECT_EQ(declared_charset(std::string_view("text/html; charset=")), "ISO-8859-1");
  EXPECT_EQ(declared_charset(std::string_view("application/json")), std::nullopt);
  EXPECT_EQ(declared_charset(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace stimmwaage::support
