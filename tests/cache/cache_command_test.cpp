// The stimmwaage_cache program: its output lines and exit codes in process, and the program
// itself killed in the middle of a check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cache/cli/cache_command.hpp"
#include "cache/cli/check_report.hpp"
#include "cache/monitor/change_check.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/store/instance_lock.hpp"
#include "cache/store/json_store.hpp"
#include "scrape/pages.hpp"
#include "common/child_program.hpp"
#include "monitor_fixture.hpp"
#include "support/atomic_file.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// The start value -1 is none of the codes expected here (0 to 3), so an outcome that was never
// filled cannot pass for a result.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class CacheCommandTest : public testing::MonitorTest {
 protected:
  // Calls the command in process and collects both streams as text, so a test can compare them
  // exactly. on_terminal is handed over as a plain flag, which lets the progress output be tested
  // without a terminal.
  Outcome run(std::vector<std::string> arguments, bool on_terminal = false) {
    std::ostringstream out, err;
    Outcome outcome;
    outcome.code = run_cache_command(arguments, out, err, steps_, on_terminal);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }
  // Puts the options ahead of the command and names the test root as the resources folder too. No
  // starting database is shipped there, so a start in an empty root has to read the site; a test
  // that wants the shipped one leaves --resources out and calls run() directly.
  std::vector<std::string> at_root(std::vector<std::string> command) {
    std::vector<std::string> arguments = {"--root", paths_.root.string(), "--resources", paths_.root.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
  }
  // Fills the data folder only. The manifest, snapshot and status are left for the command under
  // test to create.
  void scrape_into_root() {
    scrape::run_scrape(paths_.data_dir, settings_.site, scrape_options());
  }
};

TEST_F(CacheCommandTest, InitPreparesTheStoresAndSaysWhere) {
  scrape_into_root();
  // No command at all means init. The second round starts over the stores the first one left and
  // has to print the same two lines.
  for (const auto& command : {std::vector<std::string>{}, std::vector<std::string>{"init"}}) {
    const Outcome outcome = run(at_root(command));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Cache ready in " + paths_.cache_dir.string() + "\nWebsite data ready in " +
                               paths_.site_data_dir.string() + "\n");
  }
  EXPECT_EQ(read_json(paths_.status_path, Json())["message"], "Bereit");
  EXPECT_TRUE(fs::exists(paths_.snapshot_path));
  // One export for each of the two starts: the second one exports again although the stores
  // already exist.
  EXPECT_EQ(exports_, 2);
}

TEST_F(CacheCommandTest, CheckPrintsWhatItFoundAndTheStatus) {
  seed();
  check_for_page_changes(paths_, settings_, steps_);  // the stored copies settle
  // Two cells of one row move by a point each. That is one changed poll on one changed page, so
  // poll_value_changed is 1 and not 2.
  site().replace("umfragen/landtage/bayern.htm", "<td>36 %</td><td>15 %</td>", "<td>35 %</td><td>16 %</td>");
  // Set only after the settling check, so this failure is new to the next check and its single
  // error.
  server_for("/umfragen/forsa.htm").fail_with("/umfragen/forsa.htm", 404);
  const Outcome outcome = run(at_root({"check"}));

  EXPECT_EQ(outcome.code, 0) << outcome.err;
  std::vector<std::string> lines;
  std::istringstream text(outcome.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The summary, the only change type, the changed page, the failed page and the status make five
  // lines. The assertion ends the test before lines[4] could be read from a shorter output.
  ASSERT_EQ(lines.size(), 5u) << outcome.out;
  // The time is matched by its shape, as it differs on each run; [0-9:]{8} covers a part such as
  // 18:05:09. errors=1 stands beside exit code 0, because a page that cannot be fetched does not
  // fail the check.
  EXPECT_THAT(lines[0], MatchesRegex(R"(checked_at=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z changed=1 page_changes=1 errors=1)"));
  EXPECT_EQ(lines[1], "  poll_value_changed: 1");
  EXPECT_EQ(lines[2], "  page_changed: " + url("/umfragen/landtage/bayern.htm"));
  EXPECT_THAT(lines[3], StartsWith("  fetch_error: " + url("/umfragen/forsa.htm") + ": "));
  EXPECT_THAT(lines[3], HasSubstr("404"));
  EXPECT_EQ(lines[4], "status: " + support::json_compact(read_json(paths_.status_path, Json())));
  EXPECT_THAT(lines[4], HasSubstr(R"("message":"1 relevante Datenänderungen gefunden","alert":true)"));
}

TEST_F(CacheCommandTest, AFailedCheckEndsWithCodeOneAndTheReason) {
  // Nothing was seeded. Where init and run read the site for a missing database, check stops and
  // names the file.
  const Outcome outcome = run(at_root({"check"}));
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Prüfung fehlgeschlagen: Missing database: " + paths_.database_path.string() + "\n");
}

// A fresh install has no poll database: the start reads the polling site first.
TEST_F(CacheCommandTest, AStartWithoutAPollDatabaseReadsTheSiteFirstShowingProgressOnATerminal) {
  // The root is empty and the flag stands for a terminal. Progress goes to the error stream, so
  // the output stream holds the same two lines as a start that finds a database.
  const Outcome start = run(at_root({"init"}), true);
  ASSERT_EQ(start.code, 0) << start.err;
  EXPECT_EQ(start.out, "Cache ready in " + paths_.cache_dir.string() + "\nWebsite data ready in " +
                           paths_.site_data_dir.string() + "\n");
  // Each progress text begins with \r and ends with the escape sequence ESC [K, which clears the
  // rest of the line, so a shorter text leaves no remains of a longer one. The closing text adds a
  // newline.
  EXPECT_THAT(start.err, StartsWith("\rErste Abfrage der Umfrageseiten … "));
  EXPECT_THAT(start.err, HasSubstr(" gefunden\x1b[K\r"));
  std::smatch last_page;
  // The back reference \1 demands the same number on both sides, as in "12 von 12", so the counter
  // has to arrive at its total.
  EXPECT_TRUE(std::regex_search(start.err, last_page, std::regex("… ([0-9]+) von \\1\x1b\\[K"))) << start.err;
  EXPECT_THAT(start.err, HasSubstr("\rErste Abfrage der Umfrageseiten … Daten werden gespeichert\x1b[K\n"));
  const Json manifest = read_json(paths_.manifest_path, Json());
  EXPECT_THAT(manifest["pages"][0]["url"].get<std::string>(), StartsWith(url("/umfragen/")));
  EXPECT_GT(read_json(paths_.snapshot_path, Json())["record_count"].get<int>(), 0);

  // Away from a terminal nothing but the outcome is printed; with a database nothing is read.
  const int requests = static_cast<int>(site().server().requests().size());
  const Outcome again = run(at_root({"init"}));
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(static_cast<int>(site().server().requests().size()), requests);
}

TEST_F(CacheCommandTest, AFirstReadThatReachesNoPageFailsAndLeavesNoDatabaseForTheNextStart) {
  // Every address the scrape starts from answers 503, so there is no page to find further ones on.
  // fail_with() takes a path, which is the address without the base that url("") gives.
  for (const std::string& start : scrape::start_urls(settings_.site)) {
    const std::string path = start.substr(url("").size());
    server_for(path).fail_with(path, 503);
  }
  const Outcome start = run(at_root({"init"}));
  EXPECT_EQ(start.code, 1);
  // The text is compared as a whole: without the terminal flag no progress stands before the
  // reason.
  EXPECT_EQ(start.err, "Erste Abfrage der Umfrageseiten fehlgeschlagen: keine Seite von " +
                          site().server().base_url() + " erreichbar\n");
  // A start reads the site only while this file is missing, so a database left behind here would
  // keep the next start from trying again.
  EXPECT_FALSE(fs::exists(paths_.database_path));
}

TEST_F(CacheCommandTest, UnknownArgumentsGetTheUsageAndCodeTwo) {
  // The rows include an unknown command, options without their value, a second command, an unknown
  // option and an empty value. The usage goes to the error stream, and the output stream stays
  // empty.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"publish-all"}, {"--root"}, {"check", "check"}, {"--verbose", "check"},
        {"check", "--root", ""}, {"run", "--target"}, {"run", "--mirror"}}) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.code, 2) << arguments.front();
    EXPECT_THAT(outcome.err, StartsWith("usage: stimmwaage_cache [--root DIR] [--resources DIR] [--config FILE] [COMMAND]\n"));
    EXPECT_THAT(outcome.err, HasSubstr("  check "));
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(fs::exists(paths_.cache_dir)) << "an unknown command touched the root";
}

// Run from the build tree, the shipped folders are the build's resources with the starting
// database that the build read from the fixture mirror.
TEST_F(CacheCommandTest, HelpAndVersionAnswerWithCodeZeroWithoutTouchingTheRoot) {
  // Help and version win over a command beside them: check in this empty root would end with code
  // 1 for the missing database, but with --help it answers 0. Unlike after a wrong argument, the
  // usage goes to the output stream.
  const struct {
    std::vector<std::string> arguments;
    std::string starts_with;
  } cases[] = {{{"--help"}, "usage: stimmwaage_cache "},
               {{"-h"}, "usage: stimmwaage_cache "},
               {at_root({"check", "--help"}), "usage: stimmwaage_cache "},
               {{"--version"}, "stimmwaage_cache "},
               {at_root({"publish", "--version"}), "stimmwaage_cache "}};
  for (const auto& c : cases) {
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.code, 0) << c.arguments.back();
    EXPECT_THAT(outcome.out, StartsWith(c.starts_with));
    EXPECT_EQ(outcome.err, "");
  }
  EXPECT_FALSE(fs::exists(paths_.cache_dir));
  EXPECT_FALSE(fs::exists(paths_.data_dir / "stimmwaage.sqlite"));
}

// While another program holds the root, a command waits for it: it goes on once the lock is
// free, and gives up after ten seconds with code 3 and the holder's process id.
TEST_F(CacheCommandTest, ACommandWaitsForTheProgramHoldingTheRootAndGivesUpWithCodeThree) {
  seed();
  // Kept in an optional so that the lock can be given up with reset() and the same variable filled
  // again for the second half.
  std::optional<InstanceLock> held = InstanceLock::try_acquire(paths_);
  ASSERT_TRUE(held);
  // The main thread is busy inside run(), so another thread has to free the lock. It does so after
  // 800 ms, well within the command's ten seconds.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    held.reset();
  });
  const Outcome waited = run(at_root({"export"}));
  // The thread writes held, so it must have ended before the main thread assigns to it again.
  // Destroying a std::thread that was not joined would also terminate the test program.
  release.join();
  EXPECT_EQ(waited.code, 0) << waited.err;

  // This time nobody frees the lock, so the command goes through its full wait.
  held = InstanceLock::try_acquire(paths_);
  ASSERT_TRUE(held);
  const auto started = std::chrono::steady_clock::now();
  const Outcome refused = run(at_root({"check"}));
  EXPECT_EQ(refused.code, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // The test itself holds the lock, so the process named is its own. Holder and command share one
  // process here, which means the lock must also keep out a second user within the same process.
  EXPECT_EQ(refused.err, paths_.root.string() + " wird bereits von Prozess " + std::to_string(::getpid()) +
                             " benutzt\n");
  // Reading the last publication's label writes nothing and does not wait.
  EXPECT_EQ(run(at_root({"label"})).code, 0);
}

TEST_F(CacheCommandTest, TheSettingsFileNamesThePublishTargetAndABrokenOneIsReportedWithTheDefaults) {
  seed();
  const fs::path config = paths_.root / "settings.json";
  // The publish command below gets no --target, so this folder can only come from the settings
  // file. It lies beside the root, since the root itself is refused as a target.
  const fs::path target = paths_.root.parent_path() / "published-by-settings";
  support::write_file_atomically(config, Json{{"publish_target", target.string()}, {"mirror", false}}.dump());
  const Outcome published = run(at_root({"--config", config.string(), "publish"}));
  EXPECT_EQ(published.code, 0) << published.err;
  EXPECT_THAT(published.out, HasSubstr("\"target\": \"" + target.string() + "\""));
  EXPECT_TRUE(fs::exists(target / "publish-log.json"));
  EXPECT_EQ(published.err, "");

  // This parses as JSON, but both values are refused: 5 lies below 15, and ftp is neither http nor
  // https. Each is reported under its key and replaced by its default, and the command still ends
  // with code 0.
  support::write_file_atomically(config, "{\"check_interval_minutes\": 5, \"site_url\": \"ftp://x\"}");
  const Outcome odd = run(at_root({"--config", config.string(), "label"}));
  EXPECT_EQ(odd.code, 0);
  EXPECT_THAT(odd.err, HasSubstr("Einstellungsdatei " + config.string() + ": „site_url“ muss eine http- oder "
                                 "https-Adresse sein; es gilt der Standardwert."));
  EXPECT_THAT(odd.err, HasSubstr("„check_interval_minutes“ muss eine ganze Zahl von 15 bis 10080"));

  // Here the file cannot be parsed at all, so one message covers every setting.
  support::write_file_atomically(config, "{ not json");
  const Outcome broken = run(at_root({"--config", config.string(), "label"}));
  EXPECT_EQ(broken.code, 0);
  EXPECT_THAT(broken.err, StartsWith("Einstellungsdatei " + config.string() + " ist fehlerhaft ("));
  EXPECT_THAT(broken.err, HasSubstr("es gelten die Standardwerte."));
}

TEST_F(CacheCommandTest, TheStoresReportTheCheckIntervalTheSettingsFileSets) {
  seed();
  const fs::path config = paths_.root / "settings.json";
  support::write_file_atomically(config, "{\"check_interval_minutes\": 60}");
  const Outcome checked = run(at_root({"--config", config.string(), "check"}));
  ASSERT_EQ(checked.code, 0) << checked.err;
  // 60 minutes are 60 * 60 = 3600 seconds. The manifest exists since seed(), so the check has to
  // carry the interval into an existing one as well.
  EXPECT_EQ(stored(paths_.status_path)["poll_interval_seconds"], 3600);
  EXPECT_EQ(stored(paths_.manifest_path)["poll_interval_seconds"], 3600);
}

TEST_F(CacheCommandTest, AFreshRootStartsFromTheStartingDatabase) {
  const fs::path fresh = dir_.path() / "fresh";
  // Without --resources the shipped folders are used, so the data files checked below come from
  // there.
  const Outcome outcome = run({"--root", fresh.string(), "init"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(fresh / "data" / "stimmwaage.sqlite"));
  EXPECT_TRUE(fs::exists(fresh / "data" / "coalition_rules.json"));
  const Json manifest = read_json(fresh / "cache" / "page_manifest.json", Json());
  std::vector<std::string> poll_pages;
  for (const Json& page : manifest["pages"]) {
    // Ids from 9000 up belong to the official result pages, which come from the catalogue and not
    // from the poll database.
    if (page["page_id"].get<int>() < 9000) poll_pages.push_back(page["url"]);
  }
  // An empty list would let the loop below pass without checking anything.
  EXPECT_FALSE(poll_pages.empty());
  for (const std::string& address : poll_pages) {
    // The build read the starting database from a mirror, yet its pages must carry the site's
    // default address; one that kept the mirror's address would fail here.
    EXPECT_THAT(address, StartsWith(std::string(STIMMWAAGE_BASE_URL_DEFAULT) + "/umfragen/"));
  }
  EXPECT_GT(read_json(fresh / "cache" / "dataset_snapshot.json", Json())["record_count"].get<int>(), 0);
}

// check_report() needs only a result and a status object, so no root is set up. new_observation
// comes second and fourth in the result and is reported once, in second place, with the count 2;
// changed=4 counts entries, not types.
TEST(CheckReportTest, CountsDataChangesByTypeInTheOrderFirstFound) {
  CheckResult result;
  for (const char* type : {"data_change_summary", "new_observation", "poll_value_changed", "new_observation"}) {
    result.changed.emplace_back().type = type;
  }
  result.checked_at = "2025-02-23T18:05:09Z";
  EXPECT_EQ(check_report(result, {{"message", "Keine Änderungen gefunden"}}),
            "checked_at=2025-02-23T18:05:09Z changed=4 page_changes=0 errors=0\n"
            "  data_change_summary: 1\n  new_observation: 2\n  poll_value_changed: 1\n"
            "status: {\"message\":\"Keine Änderungen gefunden\"}\n");
}

// The timer's command: what the tray program does when a check is due.
TEST_F(CacheCommandTest, RunPublishesAfterChangesAsTheTrayDoesAndOnlyThen) {
  seed();
  check_for_page_changes(paths_, settings_, steps_);  // the stored copies settle
  support::write_file_atomically(paths_.site_dir / "index.html", "<html>Stimmwaage</html>");
  const fs::path target = dir_.path() / "public";
  site().replace("umfragen/landtage/bayern.htm", "<td>36 %</td><td>15 %</td>", "<td>35 %</td><td>16 %</td>");

  const Outcome changed = run(at_root({"run", "--target", target.string()}));
  EXPECT_EQ(changed.code, 0) << changed.err;
  EXPECT_THAT(changed.out, StartsWith("checked_at="));
  EXPECT_THAT(changed.out, HasSubstr("\n1 relevante Datenänderung gefunden; Webseite veröffentlicht\n"
                                     "Letzte Veröffentlichung: "));
  EXPECT_TRUE(fs::exists(target / "index.html"));
  // Reads the log file anew on each call, so later counts are current. The entries are returned by
  // value, because the log object they are taken from is a temporary.
  const auto entries = [this] { return read_publish_log(paths_)["entries"]; };
  ASSERT_EQ(entries().size(), 1u) << entries();
  EXPECT_EQ(entries()[0]["trigger"], "auto");

  // The first run has already taken in the changed page, so nothing is new. Without a data change
  // nothing is published, and the log keeps its one entry.
  const Outcome quiet = run(at_root({"run", "--target", target.string()}));
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_THAT(quiet.out, ::testing::EndsWith("\nKeine Änderungen gefunden\n"));
  EXPECT_EQ(entries().size(), 1u);

  // A refused target (the application folder itself) is a failed publication: logged, and code 1.
  site().replace("umfragen/landtage/bayern.htm", "<td>35 %</td><td>16 %</td>", "<td>34 %</td><td>17 %</td>");
  // The figures were changed once more just before, starting from the 35 and 16 of the first
  // replacement. Without a new data change run would not publish, and the refused target would
  // never be tried.
  const Outcome refused = run(at_root({"run", "--target", paths_.root.string()}));
  // The check itself went through and its finding is still printed; the code stands for the failed
  // publication.
  EXPECT_EQ(refused.code, 1);
  EXPECT_THAT(refused.out, HasSubstr("\n1 relevante Datenänderung gefunden; Veröffentlichung fehlgeschlagen\n"));
  EXPECT_THAT(refused.err, StartsWith("Webseite konnte nicht veröffentlicht werden: "));
  EXPECT_EQ(latest_publish_entry(paths_)->at("status"), "error");
}

TEST_F(CacheCommandTest, RunInAFreshRootReadsTheSiteFirst) {
  const Outcome outcome = run(at_root({"run", "--target", (dir_.path() / "public").string()}));
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(paths_.database_path));
  EXPECT_TRUE(fs::exists(paths_.snapshot_path));
}

// The built program is needed because SIGKILL ends a whole process; sent to an in-process run() it
// would end the test.
const fs::path PROGRAM = fs::path(STIMMWAAGE_BINARY_DIR) / "src" / "stimmwaage_cache";

// Killed while the re-read waits for the site: the stores are as the check left them before
// the re-read, every one still readable, the poll database the previous one.
TEST_F(CacheCommandTest, AProgramKilledDuringTheRereadLeavesEveryStoreReadable) {
  seed();
  check_for_page_changes(paths_, settings_, steps_);
  // An HTML comment changes the served bytes but no poll, which is enough to make the check
  // re-read the site.
  site().replace("umfragen/europawahl.htm", "</body>", "<!-- x -->\n</body>");
  const std::string database = support::read_file(paths_.database_path);
  const std::string snapshot = support::read_file(paths_.snapshot_path);
  const std::string status = support::read_file(paths_.status_path);
  // Not a watched page, so only the scrape run's discovery asks for it.
  const std::string hold = "/umfragen/landtage/";
  // The answer is held back for a minute, so the program stands still in the middle of the scrape
  // run when it is killed.
  server_for(hold).delay(hold, std::chrono::seconds(60));
  // Earlier scrape runs may have asked for this address already, so the wait below looks for a
  // rise above this count, not for a first request.
  const int requests_before = site().server().request_count(hold);

  testing::ChildProgram program(PROGRAM, dir_.path(), at_root({"check"}));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A new request for the held address is the sign that the re-read has begun. The limit of 60
  // seconds keeps the test from hanging if none arrives.
  while (site().server().request_count(hold) == requests_before && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  program.kill_now();
  // SIGKILL is 9, so the expected value is 128 + 9 = 137, the way a shell reports it. The signal
  // cannot be caught, so no handler or destructor of the program gets to tidy up.
  EXPECT_EQ(program.wait(), 128 + SIGKILL) << program.err();

  EXPECT_EQ(support::read_file(paths_.database_path), database);
  EXPECT_EQ(support::read_file(paths_.snapshot_path), snapshot);
  EXPECT_EQ(support::read_file(paths_.status_path), status);
  EXPECT_TRUE(read_manifest(paths_));
  EXPECT_FALSE(read_json(paths_.change_log_path, Json()).is_null());
  support::Database(paths_.database_path, support::Database::Mode::read_only).query("SELECT count(*) FROM poll_values");

  // The next check goes on from there.
  site().server().reset(hold);
  // The held address was reset first, otherwise this check would wait for it too. Code 0 and not 3
  // also shows that the killed program no longer holds the root.
  const Outcome next = run(at_root({"check"}));
  EXPECT_EQ(next.code, 0) << next.err;
}

}  // namespace
}  // namespace stimmwaage::cache
