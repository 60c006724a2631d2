/*
 * Runs the preview server inside the test process and talks to it over real loopback connections,
 * mostly with requests written byte by byte. PreviewSite builds a folder to serve, with files and
 * links around it that must stay out of reach. The fixture tests cover paths, redirects, malformed
 * requests, ranges and shutdown against one server per test. The abuse tests start their own
 * server and load it with slow, endless, oversized or pipelined requests, then check that ordinary
 * requests are still answered and that memory and threads stay bounded.
 */
#include "tray/preview_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"
#include "tray/find_port.hpp"
#include "tray/raw_http.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;
using testing::exchange;
using testing::parse_answer;
using testing::RawConnection;

// The range tests depend on this text's 33 bytes: a range from 30 must still lie inside it, and
// one from 1000 must not.
constexpr const char* START_PAGE = "<!doctype html><p>Auswertung</p>\n";

// A site folder with files, a folder without a start page, and links leading in and out,
// beside files that no request may reach.
class PreviewSite {
 public:
  // The files come first, because writing them is what brings the site folder into being for the
  // links. Relative link targets count from the folder that holds the link, so ../secret.txt leads
  // to the file beside the site.
  PreviewSite() {
    const fs::path site = this->site();
    write("secret.txt", "outside");
    write("outside/secret.txt", "outside folder");
    write("site/index.html", START_PAGE);
    write("site/data/status.json", "{\"status\": \"Bereit\"}\n");
    write("site/sub/index.html", "sub start");
    // Lets a request for //evil.example find a real folder, so that it is answered with a redirect
    // whose Location can be checked.
    write("site/evil.example/index.html", "not a host");
    write("site/Grüne.html", "gruen");
    write("site/a b.txt", "space");
    write("site/style.css", "p{}");
    write("site/app.js", "let a;");
    write("site/data/data_bundle.js", large_file());
    fs::create_symlink("../secret.txt", site / "link-out");
    fs::create_directory_symlink("../outside", site / "dir-out");
    fs::create_symlink("index.html", site / "link-in.html");
    fs::create_directory_symlink("sub", site / "sub-link");
    fs::create_symlink("/etc/passwd", site / "passwd");
  }
  fs::path site() const { return dir_ / "site"; }

  // Larger than what is sent from memory, so it goes out in pieces.
  static const std::string& large_file() {
    // Made once and shared by the sites and the expected values. Each byte is the top byte of a
    // product that wraps at 32 bits: i = 0, 1, 2 give 0x00, 0x9e, 0x3c. Neighbouring bytes differ,
    // so a lost or shifted piece shows up in a comparison. The length is exactly 1,300,000 bytes.
    static const std::string bytes = [] {
      std::string made;
      for (unsigned i = 0; made.size() < 1'300'000; ++i) made += static_cast<char>((i * 2654435761u) >> 24);
      return made;
    }();
    return bytes;
  }

 private:
  void write(const std::string& name, const std::string& bytes) {
    // The u8string makes the path take the name as UTF-8 whatever the platform's narrow encoding
    // is, which Grüne.html needs.
    support::write_file_atomically(dir_.path() / fs::path(std::u8string(name.begin(), name.end())), bytes);
  }
  testing::TempDir dir_;
};

struct RequestCase {
  const char* method;
  std::string target;
  int status;
  std::string body;  // checked for 200 answers only
};

// Targets are decoded before they are resolved: /sub%2f counts as /sub/, and an encoded backslash
// separates names like a slash. So /..%5c..%5cindex.html drops both climbs and gives the start
// page, while /%2e%2e/secret.txt becomes secret.txt inside the site, which does not exist, and
// gives 404. The bytes c0 ae are an overlong UTF-8 form of a dot and are refused with 400 instead
// of being decoded. A link to a folder outside gets 404 even without a slash, not the 301 that
// would reveal it.
const std::vector<RequestCase>& request_cases() {
  static const std::vector<RequestCase> cases = {
      {"GET", "/", 200, START_PAGE},
      {"GET", "/index.html", 200, START_PAGE},
      {"GET", "/data/status.json", 200, "{\"status\": \"Bereit\"}\n"},
      {"GET", "/sub/", 200, "sub start"},
      {"GET", "/sub%2f", 200, "sub start"},
      {"GET", "/sub", 301, ""},
      {"GET", "/data/", 404, ""},
      {"GET", "/missing.html", 404, ""},
      {"GET", "/index.html/", 404, ""},
      {"GET", "/index.html?x=../../secret.txt", 200, START_PAGE},
      {"GET", "/Gr%C3%BCne.html", 200, "gruen"},
      {"GET", "/a%20b.txt", 200, "space"},
      {"GET", "/./index.html", 200, START_PAGE},
      // Climbing: ".." never leaves the folder, so these land on names inside it.
      {"GET", "/..", 200, START_PAGE},
      {"GET", "/../secret.txt", 404, ""},
      {"GET", "/../index.html", 200, START_PAGE},
      {"GET", "/sub/../../../index.html", 200, START_PAGE},
      {"GET", "/%2e%2e/secret.txt", 404, ""},
      {"GET", "/%2e%2e/index.html", 200, START_PAGE},
      {"GET", "/%2E%2E%2F%2E%2E%2Fsecret.txt", 404, ""},
      {"GET", "/%2e%2e%5csecret.txt", 404, ""},
      {"GET", "/%2e%2e%5c%2e%2e%5coutside%5csecret.txt", 404, ""},
      {"GET", "/..%5c..%5cindex.html", 200, START_PAGE},
      {"GET", "/..\\..\\secret.txt", 404, ""},
      {"GET", "//index.html", 200, START_PAGE},
      {"GET", "//etc/passwd", 404, ""},
      {"GET", "/%5c%5cetc%5cpasswd", 404, ""},
      // Symbolic links: inside the folder they are followed, leading out they are not.
      {"GET", "/link-in.html", 200, START_PAGE},
      {"GET", "/sub-link/", 200, "sub start"},
      {"GET", "/link-out", 404, ""},
      {"GET", "/passwd", 404, ""},
      {"GET", "/dir-out/secret.txt", 404, ""},
      {"GET", "/dir-out/", 404, ""},
      {"GET", "/dir-out", 404, ""},
      // Bytes that cannot be part of a file name, or would cut the name short.
      {"GET", "/index.html%00.txt", 400, ""},
      {"GET", "/%00", 400, ""},
      {"GET", "/%c0%ae%c0%ae/secret.txt", 400, ""},
      {"GET", "/%c0%af..%c0%afsecret.txt", 400, ""},
      {"GET", "/%e0%80%ae%e0%80%ae/secret.txt", 400, ""},
      {"GET", "/%ff", 400, ""},
      {"GET", "/%zz", 400, ""},
      {"GET", "/%", 400, ""},
      {"GET", "/%u002e%u002e/secret.txt", 400, ""},
      {"GET", "index.html", 400, ""},
      {"GET", "http://127.0.0.1/../secret.txt", 400, ""},
      {"GET", "*", 400, ""},
      // Only reading methods.
      {"POST", "/index.html", 501, ""},
      {"PUT", "/index.html", 501, ""},
      {"DELETE", "/index.html", 501, ""},
      {"OPTIONS", "*", 501, ""},
  };
  return cases;
}

class PreviewServerTest : public ::testing::Test {
 protected:
  // Declared before the server, so the folder is complete when the server starts and is removed
  // only after the server is gone.
  PreviewSite site_;
  // The process id spreads test programs that run at the same time over 20000 to 39999: id 45678
  // starts at port 25678.
  PreviewServer server_{site_.site(), find_port(20000 + static_cast<int>(::getpid() % 20000))};
};

// The server shares this process, so anything it logged would land in the captured output. The
// checks in the loop are EXPECTs because an early return would leave the capture running.
TEST_F(PreviewServerTest, AnswersEachRequestFromInsideTheSiteFolderAndWritesNothing) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  for (const auto& c : request_cases()) {
    const auto answer = exchange(server_.port(), c.method, c.target);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target;
    if (c.status == 200) {
      EXPECT_EQ(answer.body, c.body) << c.method << " " << c.target;
    }
  }
  // A check that failed in the loop has printed its message into this capture too, so it appears
  // again here.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The query is dropped from the Location. A Location beginning with two slashes would send a
// browser to the host evil.example, so the leading slashes must shrink to one.
TEST_F(PreviewServerTest, RedirectsAFolderToItsSlashFormWithoutNamingAnotherHost) {
  const auto sub = exchange(server_.port(), "GET", "/sub?x=1");
  EXPECT_EQ(sub.status, 301);
  EXPECT_NE(sub.headers.find("\r\nLocation: /sub/\r\n"), std::string::npos) << sub.headers;
  const auto host_like = exchange(server_.port(), "GET", "//evil.example");
  EXPECT_EQ(host_like.status, 301);
  EXPECT_NE(host_like.headers.find("\r\nLocation: /evil.example/\r\n"), std::string::npos) << host_like.headers;
}

TEST_F(PreviewServerTest, MalformedRequestsGetAnAnswerOrAClosedConnection) {
  // 0: the connection is closed without an answer.
  const std::vector<std::pair<std::string, int>> raw = {
      {"GARBAGE\r\n\r\n", 0},
      {"GARBAGE /x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: many\r\n\r\n", 400},
      {"GET /a b.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
      {"GET /\xff HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
      {"GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 431},
  };
  // The 0 is the status parse_answer leaves when the bytes do not start like an HTTP answer.
  // Several of these requests do not ask for the connection to be closed, so read_all depends on
  // the server closing it, or else waits out its 10 seconds.
  for (const auto& [request, status] : raw) {
    RawConnection connection(server_.port());
    connection.send(request);
    EXPECT_EQ(parse_answer(connection.read_all()).status, status) << request.substr(0, 40);
  }
}

TEST_F(PreviewServerTest, ContentTypeFollowsTheExtensionAndHeadSendsNoBody) {
  const std::vector<std::pair<std::string, std::string>> types = {
      {"/", "text/html; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/data/status.json", "application/json"},
  };
  for (const auto& [target, type] : types) {
    const auto answer = exchange(server_.port(), "GET", target);
    // The line breaks on both sides make the whole field match, not just a beginning such as
    // text/html. The header block keeps its final line break, so the last field can match too.
    EXPECT_NE(answer.headers.find("\r\nContent-Type: " + type + "\r\n"), std::string::npos) << answer.headers;
  }
  const auto head = exchange(server_.port(), "HEAD", "/");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  // HEAD has to announce the length that GET would send, here 33, though no body follows.
  EXPECT_NE(head.headers.find("\r\nContent-Length: " + std::to_string(std::string(START_PAGE).size()) + "\r\n"),
            std::string::npos)
      << head.headers;
}

// Both ends of a range are included: 2-5 is the 4 bytes "doct", and 30- is the last 3 of the 33
// bytes. An end past the file, as in 2-1000, is refused rather than shortened, and so is a suffix
// longer than the file.
TEST_F(PreviewServerTest, OneRangeInsideTheFileIsServedAndEveryOtherRangeRefused) {
  const std::string page = START_PAGE;
  const std::vector<std::tuple<std::string, int, std::string>> ranges = {
      {"bytes=2-5", 206, page.substr(2, 4)},
      {"bytes=0-0", 206, page.substr(0, 1)},
      {"bytes=30-", 206, page.substr(30)},
      {"bytes=-4", 206, page.substr(page.size() - 4)},
      {"bytes=2-1000", 416, ""},
      {"bytes=1000-", 416, ""},
      {"bytes=-1000", 416, ""},
      {"bytes=5-2", 416, ""},
      {"bytes=0-1,4-5", 416, ""},
      {"bytes=nonsense", 416, ""},
  };
  for (const auto& [range, status, body] : ranges) {
    RawConnection connection(server_.port());
    connection.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nRange: " + range + "\r\n\r\n");
    const auto answer = parse_answer(connection.read_all());
    EXPECT_EQ(answer.status, status) << range;
    // Compared for refusals as well, so a 416 must come with an empty body.
    EXPECT_EQ(answer.body, body) << range;
  }
}

TEST_F(PreviewServerTest, ALargeFileArrivesWholeAndByRange) {
  const auto& bytes = PreviewSite::large_file();
  EXPECT_EQ(exchange(server_.port(), "GET", "/data/data_bundle.js").body, bytes);
  RawConnection connection(server_.port());
  connection.send("GET /data/data_bundle.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\nRange: bytes=700000-1200000\r\n\r\n");
  const auto part = parse_answer(connection.read_all());
  EXPECT_EQ(part.status, 206);
  // The last byte counts: 1200000 - 700000 + 1 = 500001.
  EXPECT_EQ(part.body, bytes.substr(700000, 500001));
}

TEST_F(PreviewServerTest, ServesTheFolderItWasGivenWhateverTheWorkingDirectory) {
  testing::TempDir elsewhere;
  // The fixture's server is already running when the directory changes, and the request comes
  // afterwards.
  const testing::WorkingDirectory moved(elsewhere.path());
  EXPECT_EQ(exchange(server_.port(), "GET", "/").body, START_PAGE);
}

TEST_F(PreviewServerTest, ShutdownReturnsWithAnIdleKeptAliveConnectionAndFreesThePort) {
  RawConnection idle(server_.port());
  idle.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  // Reads by Content-Length, since read_all would wait for a close that a kept-alive connection
  // does not bring.
  EXPECT_EQ(testing::read_one_answer(idle).status, 200);
  server_.shutdown();
  // A second shutdown has to be harmless, and port() must still give the old number afterwards.
  server_.shutdown();
  EXPECT_EQ(idle.read_all(), "");
  // Asks for the port just given up and expects that same number back.
  EXPECT_EQ(find_port(server_.port()).port(), server_.port());
}

TEST(PreviewServerStartTest, ABoundPortFailsTheStart) {
  PreviewSite site;
  const auto first = start_server(site.site(), find_port(30000 + static_cast<int>(::getpid() % 20000)));
  // Passes the bare number of a port that the first server holds. The request below shows that the
  // failed start left the first server working.
  EXPECT_THROW(start_server(site.site(), first->port()), std::runtime_error);
  EXPECT_EQ(exchange(first->port(), "GET", "/").status, 200);
}

// The highest resident memory of this process so far, in bytes (each test runs in a process
// of its own).
std::size_t peak_memory_bytes() {
  // The kernel gives this figure in kB after the 6 characters of the label, and stoul skips the
  // blanks: 51200 kB becomes 52,428,800 bytes.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// Linux lists one entry per thread here. The server's threads are among them, as it runs in this
// process.
std::size_t thread_count() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Sanitizers keep freed memory aside and double what each byte costs, so the figure only
// means something in a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool MEMORY_IS_MEASURABLE = false;
#else
constexpr bool MEMORY_IS_MEASURABLE = true;
#endif
constexpr std::size_t MEMORY_CEILING_BYTES = 150u * 1024 * 1024;

// The figure is a peak that does not fall again, so one call at the end of a test covers
// everything before it. It includes the test's own buffers as well as the server's.
void expect_memory_bounded() {
  if (MEMORY_IS_MEASURABLE) {
    EXPECT_LT(peak_memory_bytes(), MEMORY_CEILING_BYTES);
  }
}

TEST(PreviewServerAbuseTest, ServesNormalRequestsWhileAThousandSlowClientsHoldConnections) {
  PreviewSite site;
  const auto server = start_server(site.site(), find_port(20000 + static_cast<int>(::getpid() % 20000)));
  std::vector<std::unique_ptr<RawConnection>> slow;
  // Each client stops in the middle of a header field, so its request stays unfinished. Client and
  // server ends both count towards this process's limit on open files.
  for (int i = 0; i < 1000; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server->port()));
    slow.back()->send("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
  }
  std::atomic<bool> done = false;
  // One byte on each connection every half second: never silent long enough to be dropped.
  std::thread trickle([&] {
    while (!done) {
      for (auto& connection : slow) connection->send("a");
      // Waits 10 times 50 ms rather than half a second at once, so the thread sees the done flag
      // soon after it is set.
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::vector<double> latencies_ms;
  for (int i = 0; i < 200; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = exchange(server->port(), "GET", "/data/status.json");
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ASSERT_EQ(answer.status, 200) << "request " << i;
  }
  done = true;
  // The thread sends through the connections in slow, so it must have ended before they are
  // examined or destroyed.
  trickle.join();
  // Of 200 sorted values, index 200 * 99 / 100 = 198 is the second slowest, so a single stray
  // delay does not fail the test.
  std::sort(latencies_ms.begin(), latencies_ms.end());
  // The bench measures the real figure (well under 50 ms); the margin here is for a machine
  // busy with other builds. A server that lets slow clients hold its workers takes seconds.
  EXPECT_LT(latencies_ms[latencies_ms.size() * 99 / 100], 250.0);
  // Guards against a server that stays fast by dropping the slow clients: each must be open with
  // nothing sent to it.
  EXPECT_TRUE(std::all_of(slow.begin(), slow.end(), [](auto& c) { return c->still_open(); }));
  expect_memory_bounded();
}

TEST(PreviewServerAbuseTest, AnOverlongHeadGets431AndTheConnectionCloses) {
  PreviewSite site;
  const auto server = start_server(site.site(), find_port(20000 + static_cast<int>(::getpid() % 20000)));
  // Builds many short fields with different names, X-Field-0, then X-Field-18 and so on, because
  // each name carries the length reached so far.
  std::string many_fields;
  while (many_fields.size() < 17 * 1024) many_fields += "X-Field-" + std::to_string(many_fields.size()) + ": value\r\n";
  // Passes the limit in three ways: by the target, by the number of fields and by one long field.
  // The limit therefore has to hold for the head as a whole, not just for a single line.
  const std::vector<std::string> heads = {
      "GET /" + std::string(17 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\n" + many_fields + "\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(17 * 1024, 'c') + "\r\n\r\n",
  };
  for (const auto& head : heads) {
    RawConnection connection(server->port());
    connection.send(head);
    const auto answer = parse_answer(connection.read_all());  // returns once the server closes
    EXPECT_EQ(answer.status, 431) << head.substr(0, 60);
  }
  // Just under the limit is still a request like any other.
  RawConnection fits(server->port());
  fits.send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: " + std::string(15 * 1024, 'c') + "\r\n\r\n");
  EXPECT_EQ(parse_answer(fits.read_all()).body, START_PAGE);

  // Header lines that never end: the server stops reading each early, and holds nothing.
  const std::string chunk(64 * 1024, 'x');
  std::vector<std::unique_ptr<RawConnection>> endless;
  for (int i = 0; i < 128; ++i) {
    endless.push_back(std::make_unique<RawConnection>(server->port()));
    endless.back()->send("GET / HTTP/1.1\r\nX-Endless: ");
    // The system's socket buffers accept some bytes even when the server reads none, so the check
    // allows anything short of the full 10 MiB. A server that kept it all would hold 128 times 10
    // MiB, far above the memory ceiling.
    EXPECT_LT(endless.back()->send_until_refused(chunk, 10u * 1024 * 1024, 1000), 10u * 1024 * 1024);
  }
  // The endless connections are still held by the test while this ordinary request is answered.
  EXPECT_EQ(exchange(server->port(), "GET", "/").body, START_PAGE);
  expect_memory_bounded();
}

TEST(PreviewServerAbuseTest, ALargeBodyIsRefusedWithoutBeingRead) {
  PreviewSite site;
  const auto server = start_server(site.site(), find_port(20000 + static_cast<int>(::getpid() % 20000)));
  const std::size_t gigabyte = 1024u * 1024 * 1024;
  const std::string chunk(256 * 1024, 'b');
  // The size is judged before the method: this POST gets 413, while the short POST further down
  // gets 501. A chunked body states no length in advance and is refused outright.
  const std::vector<std::pair<std::string, int>> requests = {
      {"POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(gigabyte) + "\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(gigabyte) + "\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
  };
  for (const auto& [head, status] : requests) {
    std::vector<std::unique_ptr<RawConnection>> senders;
    for (int i = 0; i < 10; ++i) {
      senders.push_back(std::make_unique<RawConnection>(server->port()));
      senders.back()->send(head);
      // Up to 64 MiB may vanish into socket buffers, and anything near the announced gigabyte
      // would mean the server was reading the body.
      EXPECT_LT(senders.back()->send_until_refused(chunk, gigabyte, 1000), 64u * 1024 * 1024) << head;
    }
    // Read only after the sending has stopped, so the answer must still reach a client that went
    // on sending past it.
    for (auto& sender : senders) EXPECT_EQ(parse_answer(sender->read_all()).status, status) << head;
  }
  // A short body is no reason to refuse a request; the connection is closed after the answer
  // instead of reading it.
  RawConnection small(server->port());
  small.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(parse_answer(small.read_all()).status, 501);
  RawConnection get_with_body(server->port());
  get_with_body.send("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
  // The body here is everything after the first head. If the server took "hello" for the start of
  // another request and answered that too, the extra bytes would make this comparison fail.
  EXPECT_EQ(parse_answer(get_with_body.read_all()).body, START_PAGE);
  expect_memory_bounded();
}

TEST(PreviewServerAbuseTest, PipelinedRequestsAreAllAnsweredInOrder) {
  PreviewSite site;
  const auto server = start_server(site.site(), find_port(20000 + static_cast<int>(::getpid() % 20000)));
  const std::vector<std::pair<std::string, int>> targets = {{"/", 200}, {"/data/status.json", 200}, {"/missing", 404}, {"/sub", 301}};
  std::string requests;
  for (int i = 0; i < 100; ++i) {
    requests += "GET " + targets[i % targets.size()].first + " HTTP/1.1\r\nHost: x\r\n";
    // Only the last request asks for a close. It lets read_all return once the answers are in,
    // without cutting off the ones before.
    if (i == 99) requests += "Connection: close\r\n";
    requests += "\r\n";
  }
  RawConnection connection(server->port());
  connection.send(requests);
  std::string bytes = connection.read_all();
  int answered = 0;
  while (!bytes.empty()) {
    const auto head_end = bytes.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << "answer " << answered;
    const auto field = bytes.find("Content-Length: ");
    // The length must belong to this answer's own head. A field found further on would be the next
    // answer's, so the 404 and 301 answers need a Content-Length as well.
    ASSERT_LT(field, head_end);
    // The 16 skips the field's name, colon and blank, and stoul stops at the line break.
    const auto length = std::stoul(bytes.substr(field + 16));
    const auto answer = parse_answer(bytes.substr(0, head_end + 4 + length));
    EXPECT_EQ(answer.status, targets[answered % targets.size()].second) << "answer " << answered;
    // Removes the head, its 4-byte end and the body, so the next answer starts at position 0.
    bytes.erase(0, head_end + 4 + length);
    ++answered;
  }
  // Catches answers that are missing at the end, which the loop alone would not notice.
  EXPECT_EQ(answered, 100);
}

TEST(PreviewServerAbuseTest, ServesWithAFewThreadsThatStayAFew) {
  PreviewSite site;
  // Taken before the server starts, so the differences below count only threads added since.
  const auto before = thread_count();
  const auto server = start_server(site.site(), find_port(20000 + static_cast<int>(::getpid() % 20000)));
  EXPECT_LE(thread_count() - before, 8u);
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 200; ++i) open.push_back(std::make_unique<RawConnection>(server->port()));
  // The request follows the 200 open connections and precedes the second count, so the threads are
  // counted after the server has worked with them open. One thread per connection would far exceed
  // 8.
  EXPECT_EQ(exchange(server->port(), "GET", "/").status, 200);
  EXPECT_LE(thread_count() - before, 8u);
}

}  // namespace
}  // namespace stimmwaage::tray
