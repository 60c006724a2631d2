// The built tray program in a folder of its own, as a user starts it.
#include <csignal>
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
#include "support/working_directory.hpp"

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
    const support::ScopedWorkingDirectory in_root(root_);
    testing::RecordingClock clock;
    scrape::ScrapeOptions options;
    options.clock = &clock;
    options.report = nullptr;
    scrape::run_scrape(options);
  }

  testing::ChildProgram start(std::vector<std::string> arguments) {
    return testing::ChildProgram(root_ / PROGRAM.filename(), temp_.path(), std::move(arguments));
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
  EXPECT_EQ(program.out(), "");
}

TEST_F(TrayProgramTest, WithoutAPollDatabaseTheStartReadsThePollingSiteFirst) {
  // A portable install whose shipped data holds no database, as every install's does.
  fs::copy(fs::path(STIMMWAAGE_SOURCE_DIR) / "data", root_ / "data", fs::copy_options::recursive);
  fs::create_directories(root_ / "site");
  auto program = start({"--self-test"});
  ASSERT_EQ(program.wait(), 0) << program.err();
  EXPECT_TRUE(fs::exists(root_ / "data" / "stimmwaage.sqlite"));
  const std::string report = support::read_file(root_ / "cache" / "self_test.json");
  EXPECT_NE(report.find("\"database_exists\": true"), std::string::npos) << report;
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
    if (out.find(" Bereit\n") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(out.find(" Bereit\n"), std::string::npos) << out << program.err();
  ASSERT_TRUE(std::regex_search(out, found, address)) << out;

  httplib::Client client("127.0.0.1", std::stoi(found[1]));
  const auto response = client.Get("/data/status.json");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_NE(response->body.find("\"message\": \"Bereit\""), std::string::npos) << response->body;

  program.send_signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.err();
}

}  // namespace
}  // namespace stimmwaage::tray
