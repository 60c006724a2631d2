// A check of a changed site while the server, the disk or the root fails in one way: it ends
// in time with a clear message and its documented exit code, loses nothing, and the next
// healthy check reports the change and logs it once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fault_fixture.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::Finished;
using testing::MirrorServer;
using ::testing::HasSubstr;

// What the row breaks, given the server, the changed page's path and the root of the check.
struct Breakage {
  std::function<void(MirrorServer&, const std::string& page, std::size_t watched_pages)> server;
  std::function<ChildOptions(const RuntimePaths&)> run = [](const RuntimePaths&) { return ChildOptions{}; };
};

struct Fault {
  const char* name;
  Breakage breakage;
  int exit_code;
  std::string text;  // in the output of the failing check
  std::chrono::seconds deadline;
  // The fetch deadline of the check: short only where the row needs it to end in time, roomy
  // elsewhere so that a loaded machine cannot run out of it before the fault itself shows.
  std::string fetch_deadline_seconds = "30";
  friend void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }
};

void no_server_fault(MirrorServer&, const std::string&, std::size_t) {}

// The root cannot be written: as root, the check runs as an unprivileged user on the root's
// folders; otherwise the folders lose their write permission.
ChildOptions read_only(const RuntimePaths& root) {
  if (geteuid() == 0) return ChildOptions{{}, std::nullopt, true};
  for (const auto& entry : fs::recursive_directory_iterator(root.root)) {
    if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
  }
  fs::permissions(root.root, fs::perms::owner_write, fs::perm_options::remove);
  return {};
}

// A copy of the program that an unprivileged user can start: the build tree may lie in a
// folder only its owner can enter (a clone in a private temporary folder).
fs::path program_everyone_can_run(const fs::path& folder) {
  const fs::path copy = folder / testing::CACHE_PROGRAM.filename();
  fs::copy_file(testing::CACHE_PROGRAM, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  return copy;
}

void writable_again(const RuntimePaths& root) {
  fs::permissions(root.root, fs::perms::owner_write, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(root.root)) {
    if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  }
}

constexpr std::size_t OVER_THE_CAP = (std::size_t{32} << 20) + 1;

const std::vector<Fault> FAULTS = {
    {"ConnectionReset", {[](MirrorServer& s, const std::string& p, std::size_t) { s.drop_connection(p); }}, 0,
     "Empty reply from server for ", std::chrono::seconds(60)},
    {"ServerError", {[](MirrorServer& s, const std::string& p, std::size_t) { s.fail_with(p, 500); }}, 0,
     "HTTP 500 for ", std::chrono::seconds(60)},
    {"RedirectLoop", {[](MirrorServer& s, const std::string& p, std::size_t) { s.redirect(p, p); }}, 0,
     "Maximum (10) redirects followed", std::chrono::seconds(60)},
    {"Drip", {[](MirrorServer& s, const std::string& p, std::size_t) { s.trickle(p, std::chrono::milliseconds(200)); }},
     0, "no complete answer within the deadline of 2 s", std::chrono::seconds(60), "2"},
    {"OversizedBody", {[](MirrorServer& s, const std::string& p, std::size_t) { s.oversize(p, OVER_THE_CAP); }}, 0,
     "answer larger than the limit of 33554432 bytes", std::chrono::seconds(60)},
    {"LyingContentLength",
     {[](MirrorServer& s, const std::string& p, std::size_t) { s.lie_about_length(p, -200); }}, 0,
     "answer longer than its Content-Length", std::chrono::seconds(60)},
    // Gone after the check's own round and the re-read's discovery: the pages that the re-read
    // could not fetch keep their data, the changed one among them.
    {"ServerStoppedAfterNRequests",
     {[](MirrorServer& s, const std::string&, std::size_t watched) { s.stop_after(static_cast<int>(watched) + 16); }},
     0, "Empty reply from server for ", std::chrono::seconds(150)},
    {"FullDisk", {no_server_fault, [](const RuntimePaths&) { return ChildOptions{{}, 256 * 1024, false}; }}, 1,
     // The full path of the file in the root.
     "Prüfung fehlgeschlagen: cannot write /", std::chrono::seconds(60)},
    {"ReadOnlyRoot", {no_server_fault, read_only}, 1, "Prüfung fehlgeschlagen: ", std::chrono::seconds(60)},
};

class FaultTableTest : public testing::FaultTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultTableTest, EndsInTimeWithItsMessageLosesNothingAndTheNextCheckLogsTheChange) {
  const Fault& fault = GetParam();
  testing::add_one_bayern_poll(site());
  const RuntimePaths reference = copy_of_root("reference");
  ASSERT_EQ(run(testing::CACHE_PROGRAM, reference.root.parent_path(), at(reference, {"check"})).code, 0);
  const std::vector<std::string> expected = logged_data_changes(reference);
  ASSERT_FALSE(expected.empty());

  const RuntimePaths root = copy_of_root("broken");
  const std::string page = "/" + testing::BAYERN_PAGE;
  const std::size_t watched = read_manifest(root)->pages.size();
  fault.breakage.server(server_for(page), page, watched);
  ChildOptions options = fault.breakage.run(root);
  options.environment.emplace_back("STIMMWAAGE_HTTP_DEADLINE_SECONDS", fault.fetch_deadline_seconds);
  const fs::path program = options.as_nobody ? program_everyone_can_run(dir_.path()) : testing::CACHE_PROGRAM;
  const Finished broken = run(program, dir_.path(), at(root, {"check"}), options, fault.deadline);
  site().server().reset(page);
  site().server().stop_after(std::nullopt);
  writable_again(root);

  EXPECT_LT(broken.took, fault.deadline);
  EXPECT_EQ(broken.code, fault.exit_code) << broken.out << broken.err;
  EXPECT_THAT(broken.out + broken.err, HasSubstr(fault.text));
  // A failure names the file of the root that caused it.
  if (fault.exit_code != 0) {
    EXPECT_THAT(broken.err, ::testing::ContainsRegex("(cache|data)/[^ ]+: ")) << broken.err;
  }
  expect_readable_and_complete(root);
  // Nothing logged yet, or the change itself.
  const std::vector<std::string> logged = logged_data_changes(root);
  EXPECT_TRUE(logged.empty() || logged == expected) << broken.out << broken.err;

  const Finished healthy = run(testing::CACHE_PROGRAM, dir_.path(), at(root, {"check"}));
  EXPECT_EQ(healthy.code, 0) << healthy.err;
  if (logged.empty()) {
    EXPECT_THAT(healthy.out, HasSubstr("page_changed: " + url(page))) << healthy.out;
  }
  EXPECT_EQ(logged_data_changes(root), expected);
  expect_readable_and_complete(root);
  RecordProperty("failing_check", broken.out + broken.err);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTableTest, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stimmwaage::cache
