// The publish and label commands of the stimmwaage_cache program: what they print and their
// exit codes, run in process on a temporary root.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/cli/cache_command.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/publish_test_files.hpp"
#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::bytes_of;
using testing::put;

// Holds what one run of the program left behind. record() and label() take apart the output of a
// publish run, which is indented JSON followed by a single label line.
struct Outcome {
  // Starts at a value the program does not use here, so an outcome that was never filled in cannot
  // pass for success.
  int code = -1;
  std::string out;
  std::string err;
  // The record printed before the last line, and that last line, the label.
  Json record() const { return Json::parse(out.substr(0, out.rfind('\n', out.size() - 2))); }
  std::string label() const {
    // In the same example the label starts at 2 + 1 = 3 and is 5 - 1 - 3 = 1 character long, "L".
    // If there is only one line, rfind returns npos, adding 1 wraps to 0, and the whole line is
    // the label.
    const auto start = out.rfind('\n', out.size() - 2) + 1;
    return out.substr(start, out.size() - 1 - start);
  }
};

// Runs the command in process with its refresh and export steps replaced, so no page is fetched
// and no real site data is built. The counter exports shows whether a run rebuilt the data.
class PublishCommandTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  RuntimePaths paths = runtime_paths_for(dir / "root");
  fs::path target = dir / "public";
  int exports = 0;
  CheckSteps steps;

  void SetUp() override {
    fs::create_directories(paths.data_dir);
    put(paths.site_dir / "index.html", "<html>Stimmwaage</html>");
    steps.refresh_extracted_data = [](const RuntimePaths&, const Settings&, const ReadProgress&) {
      return RefreshedPages();
    };
    steps.export_site_data = [this](const RuntimePaths& p, const Settings&) {
      ++exports;
      // The number of the export goes into the file, so the published copy shows which export it
      // came from.
      put(p.site_data_dir / "summary.json", "{\"export\": " + std::to_string(exports) + "}");
    };
  }

  // Puts the temporary root in front of every command, for data and resources alike, so that a run
  // does not touch the folders of an installed program.
  Outcome run(std::vector<std::string> command) {
    std::vector<std::string> arguments = {"--root", paths.root.string(), "--resources", paths.root.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::ostringstream out, err;
    Outcome outcome;
    outcome.code = run_cache_command(arguments, out, err, steps);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }
};

TEST_F(PublishCommandTest, PublishPrintsTheRecordAndTheLabelAndEndsWithZero) {
  const Outcome outcome = run({"publish", "--target", target.string()});
  ASSERT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const Json record = outcome.record();
  EXPECT_EQ(record["status"], "ok");
  EXPECT_EQ(record["target"], target.string());
  // Puts the output together again from its two parts, which shows that nothing else is printed
  // between or after them.
  EXPECT_EQ(outcome.out, support::json_indented(record, "\n") + "\n" + outcome.label() + "\n") << "indented JSON";
  EXPECT_EQ(outcome.label(), "Letzte Veröffentlichung: " + record["published_at"].get<std::string>() + " | ok | " +
                                 target.string());
  EXPECT_EQ(exports, 1);
  EXPECT_EQ(bytes_of(target / "data" / "summary.json"), "{\"export\": 1}");
  EXPECT_EQ(latest_publish_entry(paths)->at("trigger"), "manual");

  // A separate run has only the log on disk to go by, so the equal label shows that the
  // publication was recorded there.
  const Outcome label = run({"label"});
  EXPECT_EQ(label.code, 0);
  EXPECT_EQ(label.out, outcome.label() + "\n");
}

// The three runs build on each other: the first leaves the surplus file, the second removes it,
// and it is put back before the third.
TEST_F(PublishCommandTest, OptionsChooseRebuildMirrorAndTrigger) {
  put(target / "stale.html", "surplus");
  Outcome outcome = run({"publish", "--no-rebuild", "--target", target.string()});
  EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(exports, 0);
  EXPECT_EQ(outcome.record()["mirror"], false) << "no release folder, so no mirror unless asked";
  EXPECT_TRUE(fs::exists(target / "stale.html"));

  outcome = run({"publish", "--mirror", "--trigger", "auto", "--target", target.string()});
  EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(exports, 1);
  // Exactly one file is removed, the surplus one; the files that belong to the site stay.
  EXPECT_EQ(outcome.record()["removed"], 1);
  EXPECT_FALSE(fs::exists(target / "stale.html"));
  EXPECT_EQ(latest_publish_entry(paths)->at("trigger"), "auto");

  // With this file in place the release folder becomes the source instead of the site folder, as
  // the record confirms.
  put(paths.release_website_dir / "update.json", "{}");
  put(target / "stale.html", "surplus");
  outcome = run({"publish", "--no-mirror", "--target", target.string()});
  EXPECT_EQ(outcome.record()["source"], paths.release_website_dir.string());
  EXPECT_EQ(outcome.record()["mirror"], false);
  EXPECT_TRUE(fs::exists(target / "stale.html"));
}

TEST_F(PublishCommandTest, RelativeTargetIsNamedAsAnAbsoluteFolder) {
  const testing::WorkingDirectory here(dir.path());
  // The relative path is resolved against the working directory, and its trailing slash must not
  // show up in the record.
  const Outcome outcome = run({"publish", "--no-rebuild", "--target", "public/"});
  EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.record()["target"], target.string());
}

TEST_F(PublishCommandTest, FailedOrRefusedPublicationPrintsTheErrorRecordAndEndsWithOne) {
  put(dir / "occupied", "a file where the target folder should be");
  put(paths.root / "keep.txt", "bleibt");
  // The first target is an ordinary file, where the text of the error depends on the system, so
  // only the path is looked for. The second is the program's own root, which is refused with a
  // fixed message.
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "occupied", (dir / "occupied").string()},
      {paths.root, "Veröffentlichungsziel abgelehnt: " + paths.root.string()},
  };
  for (const auto& [failing_target, error] : cases) {
    SCOPED_TRACE(failing_target.string());
    const Outcome outcome = run({"publish", "--mirror", "--target", failing_target.string()});
    EXPECT_EQ(outcome.code, 1);
    const Json record = outcome.record();
    EXPECT_EQ(record["status"], "error");
    EXPECT_THAT(record["error"].get<std::string>(), HasSubstr(error));
    EXPECT_THAT(outcome.label(), HasSubstr(" | error | " + failing_target.string() + " | Fehler: "));
    EXPECT_EQ(latest_publish_entry(paths)->at("status"), "error");
  }
  // The runs asked for a mirror, which deletes whatever does not belong to the site. In the root
  // that would take the data folder with it, so the refusal has to come before any file is
  // touched.
  EXPECT_EQ(bytes_of(paths.root / "keep.txt"), "bleibt");
  EXPECT_TRUE(fs::exists(paths.data_dir));
}

TEST_F(PublishCommandTest, UnknownOptionsGetTheUsageAndCodeTwoBeforeAnythingIsTouched) {
  // The root is removed so that its absence at the end proves that the arguments are checked
  // before any folder is created.
  fs::remove_all(paths.root);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"publish", "--target"}, {"publish", "--target", ""}, {"publish", "--fast"},
        {"publish", "--trigger", "nightly"}, {"label", "--target", "x"}, {"publish", "check"}}) {
    const Outcome outcome = run(command);
    EXPECT_EQ(outcome.code, 2) << command.back();
    EXPECT_THAT(outcome.err, StartsWith("usage: stimmwaage_cache"));
    EXPECT_THAT(outcome.err, HasSubstr("  publish  "));
    EXPECT_THAT(outcome.err, HasSubstr("  label  "));
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(fs::exists(paths.root));
}

TEST_F(PublishCommandTest, LabelWithoutAnyPublication) {
  const Outcome outcome = run({"label"});
  // Having published nothing yet is a normal state, not an error, so the exit code is 0.
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.out, "Letzte Veröffentlichung: noch keine\n");
}

}  // namespace
}  // namespace stimmwaage::cache
