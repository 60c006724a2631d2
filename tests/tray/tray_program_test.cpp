// The built tray program in a folder of its own, as a user starts it.
#include <csignal>
#include <cstdlib>
#include <optional>
#include <chrono>
#include <regex>
#include <thread>

#include <httplib.h>

#include <gtest/gtest.h>

#include "common/child_program.hpp"
#include "common/mirror_site.hpp"
#include "common/recording_clock.hpp"
#include "common/temp_dir.hpp"
#include "scrape/scrape_run.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path PROGRAM = fs::path(STIMMWAAGE_BINARY_DIR) / "src" / "stimmwaage_tray_app";

class TrayProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::mirror_site();  // the children inherit its address
    root_ = temp_.path() / "app";
    fs::create_directories(root_);
    // The program keeps its folders beside its executable.
    fs::copy_file(PROGRAM, root_ / PROGRAM.filename());
  }

  // The shipped rule files and a poll database read from the mirror, as a first scrape leaves them.
  void give_poll_database() {
    fs::copy(fs::path(STIMMWAAGE_SOURCE_DIR) / "data", root_ / "data", fs::copy_options::recursive);
    testing::RecordingClock clock;
    scrape::ScrapeOptions options;
    options.clock = &clock;
    options.report = nullptr;
    scrape::run_scrape(root_ / "data", support::site_address_from(testing::mirror_site().base_url()), options);
  }

  testing::ChildProgram start(std::vector<std::string> arguments) {
    return testing::ChildProgram(root_ / PROGRAM.filename(), temp_.path(), std::move(arguments));
  }
  // A second program beside the first, with its output in a folder of its own.
  testing::ChildProgram start_another(const std::string& name, std::vector<std::string> arguments) {
    const fs::path folder = temp_.path() / name;
    fs::create_directories(folder);
    return testing::ChildProgram(root_ / PROGRAM.filename(), folder, std::move(arguments));
  }

  // Waits until the output file holds the text; the whole output.
  static std::string wait_for_output(testing::ChildProgram& program, const fs::path& folder, const std::string& text) {
    std::string out;
    for (int attempt = 0; attempt < 600; ++attempt) {
      out = fs::exists(folder / "stdout.txt") ? program.out() : "";
      if (out.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(50ms);
    }
    return out;
  }

  testing::TempDir temp_;
  fs::path root_;
};

TEST_F(TrayProgramTest, TheSelfTestInitialisesTheCacheWritesItsReportAndStartsNothingElse) {
  give_poll_database();
  auto program = start({"--self-test", "--hidden"});
  ASSERT_EQ(program.wait(), 0) << program.err();
  const std::string report = support::read_file(root_ / "cache" / "self_test.json");
  EXPECT_NE(report.find("\"manifest_exists\": true"), std::string::npos) << report;
  EXPECT_NE(report.find("\"database_exists\": true"), std::string::npos);
  EXPECT_TRUE(fs::exists(root_ / "cache" / "status.json"));
  // One line on standard output: the report, compact.
  const std::string out = program.out();
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(support::Json::parse(out)["manifest_exists"], true) << out;
}

// A portable install whose shipped data holds no database, as every install's does.
TEST_F(TrayProgramTest, WithoutAPollDatabaseTheStartReadsThePollingSiteFirstAndSaysHowFarItGot) {
  fs::copy(fs::path(STIMMWAAGE_SOURCE_DIR) / "data", root_ / "data", fs::copy_options::recursive);
  fs::create_directories(root_ / "site");
  auto program = start({"--headless"});
  std::string out;
  for (int attempt = 0; attempt < 1200 && out.find(" Bereit") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(50ms);
    out = fs::exists(temp_.path() / "stdout.txt") ? program.out() : "";
  }
  program.send_signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.err();
  EXPECT_TRUE(fs::exists(root_ / "data" / "stimmwaage.sqlite"));
  const std::regex last_page(R"( Erste Abfrage der Umfrageseiten … (\d+) von \1\n)");
  EXPECT_TRUE(std::regex_search(out, last_page)) << out;
  EXPECT_LT(out.find("Erste Abfrage der Umfrageseiten"), out.find(" Bereit")) << out;
}

TEST_F(TrayProgramTest, WithoutADesktopItServesThePreviewPrintsItsStatusAndEndsCleanlyOnSigterm) {
  give_poll_database();
  auto program = start({"--headless"});
  const std::regex address(R"(Auswertung: http://127\.0\.0\.1:(\d+)/)");
  std::smatch found;
  std::string out;
  for (int attempt = 0; attempt < 600; ++attempt) {
    // The child creates its output file itself, a moment after it started.
    out = fs::exists(temp_.path() / "stdout.txt") ? program.out() : "";
    if (out.find( " Bereit (") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(out.find( " Bereit ("), std::string::npos) << out << program.err();
  ASSERT_TRUE(std::regex_search(out, found, address)) << out;

  httplib::Client client("127.0.0.1", std::stoi(found[1]));
  const auto response = client.Get("/data/status.json");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_NE(response->body.find("\"message\": \"Bereit\""), std::string::npos) << response->body;

  program.send_signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.err();
}

// Sets or removes environment variables for the children started while it lives.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::vector<std::pair<std::string, std::optional<std::string>>> changes) {
    for (auto& [name, value] : changes) {
      const char* before = std::getenv(name.c_str());
      saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnvironment() {
    for (auto& [name, value] : saved_) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TrayProgramTest, HelpAndVersionPrintAndEndWithZeroWithoutCreatingAnyFolder) {
  for (const auto& [option, first_words] : {std::pair{"--help", "usage: stimmwaage_tray_app"},
                                             std::pair{"--version", "stimmwaage_tray_app "}}) {
    auto program = start({option, "--headless"});
    EXPECT_EQ(program.wait(), 0) << option;
    EXPECT_EQ(program.out().rfind(first_words, 0), 0u) << program.out();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1) << "only the program";
}

TEST_F(TrayProgramTest, WithoutADisplayItSaysSoWithTheReasonAndEndsWithTwo) {
  const struct {
    std::optional<std::string> display;
    std::string reason;
  } cases[] = {{std::nullopt, "weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt"},
               {":31999", "DISPLAY=:31999: der X-Server nimmt keine Verbindung an"}};
  for (const auto& c : cases) {
    const ScopedEnvironment environment({{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt},
                                         {"QT_QPA_PLATFORM", std::nullopt}});
    auto program = start({});
    EXPECT_EQ(program.wait(), 2) << c.reason;
    EXPECT_EQ(program.err().rfind("Keine grafische Oberfläche gefunden – mit --headless starten (" + c.reason, 0), 0u)
        << program.err();
  }
  EXPECT_FALSE(fs::exists(root_ / "cache")) << "nothing was prepared";
}

// Headless: SIGUSR1 checks now (a second one while it runs is refused), SIGHUP reads the
// settings again for the shell and the monitor, SIGTERM ends it with one line; a second
// program on the root gives up.
TEST_F(TrayProgramTest, TheHeadlessProgramIsDrivenBySignalsAndHoldsItsRootAgainstASecondStart) {
  give_poll_database();
  const fs::path config = temp_.path() / "settings.json";
  support::write_file_atomically(config, R"({"check_interval_minutes": 60})");
  auto program = start({"--headless", "--config", config.string()});
  std::string out = wait_for_output(program, temp_.path(), " Bereit (");
  ASSERT_NE(out.find(" Bereit (nächste Prüfung: "), std::string::npos) << out << program.err();

  auto second = start_another("second", {"--headless"});
  EXPECT_EQ(second.wait(), 3);
  EXPECT_EQ(second.err(), root_.string() + " wird bereits von Prozess " + std::to_string(program.pid()) + " benutzt\n");

  // A slow page keeps the check running while the second request comes.
  testing::mirror_site().delay("/ergebnisse/bayern.htm", 1500ms);
  program.send_signal(SIGUSR1);
  out = wait_for_output(program, temp_.path(), "Prüfe 127.0.0.1 ...");
  program.send_signal(SIGUSR1);
  out = wait_for_output(program, temp_.path(), "Keine Änderungen gefunden (nächste Prüfung: ");
  testing::mirror_site().reset("/ergebnisse/bayern.htm");
  EXPECT_NE(out.find("Prüfung läuft bereits"), std::string::npos) << out;

  support::write_file_atomically(config, R"({"check_interval_minutes": 3})");
  program.send_signal(SIGHUP);
  out = wait_for_output(program, temp_.path(), "Einstellungen neu gelesen");
  EXPECT_NE(out.find("„check_interval_minutes“ muss eine ganze Zahl von 15 bis 10080"), std::string::npos) << out;
  // The monitor works with what was read again, not only the shell: the status of the next
  // check names the default interval in place of the file's former 60 minutes.
  const auto interval = [&] {
    return support::parse_json(support::read_file(root_ / "cache" / "status.json")).value()["poll_interval_seconds"];
  };
  EXPECT_EQ(interval(), 3600);
  program.send_signal(SIGUSR1);
  for (int attempt = 0; attempt < 600 && interval() != 10800; ++attempt) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(interval(), 10800);

  program.send_signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.err();
  out = program.out();
  EXPECT_NE(out.find(" Stimmwaage Monitor beendet (SIGTERM)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("beendet"), out.rfind("beendet")) << "one closing line";
}

// With windows (here on the offscreen platform) a second start on the same root asks the
// first to show its window and ends with zero.
TEST_F(TrayProgramTest, ASecondTrayProgramOnTheRootBringsTheFirstOnesWindowForwardAndEnds) {
  give_poll_database();
  auto first = start({"--hidden"});
  for (int attempt = 0; attempt < 600 && !fs::exists(root_ / "cache" / "status.json"); ++attempt) {
    std::this_thread::sleep_for(50ms);
  }
  auto second = start_another("second", {});
  EXPECT_EQ(second.wait(), 0) << second.err();
  EXPECT_NE(second.out().find("läuft bereits für " + root_.string()), std::string::npos) << second.out();
  first.send_signal(SIGTERM);
  first.wait();
}

}  // namespace
}  // namespace stimmwaage::tray
