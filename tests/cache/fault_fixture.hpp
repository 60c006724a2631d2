#pragma once

// A settled monitor root over the editable mirror, copied for each run of the real programs
// that a test breaks (kills them, breaks the server, fills the disk), and what such a root
// must still hold afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cache/monitor/change_check.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/store/json_store.hpp"
#include "common/child_program.hpp"
#include "monitor_fixture.hpp"
#include "support/atomic_file.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::testing {

inline const std::filesystem::path CACHE_PROGRAM = std::filesystem::path(STIMMWAAGE_BINARY_DIR) / "src" / "stimmwaage_cache";
inline const std::filesystem::path SCRAPE_PROGRAM = std::filesystem::path(STIMMWAAGE_BINARY_DIR) / "src" / "scrape_stimmwaage";

inline const std::string BAYERN_PAGE = "umfragen/landtage/bayern.htm";

// One poll more at the foot of the Bayern table: exactly one new observation.
inline void add_one_bayern_poll(EditableMirror& site) {
  site.replace(BAYERN_PAGE, "<td>2 %</td><td>–</td><td>5 %</td>\n    </tr>\n  </tbody>",
               "<td>2 %</td><td>–</td><td>5 %</td>\n    </tr>\n    <tr>\n"
               "      <td>GMS</td><td>Münchner Abendblatt</td><td>1.001</td><td>03.02.2021</td>\n"
               "      <td>37 %</td><td>15 %</td><td>15 %</td><td>13 %</td><td>9 %</td><td>3 %</td>\n"
               "      <td>2 %</td><td>–</td><td>6 %</td>\n    </tr>\n  </tbody>");
}

struct Finished {
  int code = -1;
  std::string out;
  std::string err;
  std::chrono::duration<double> took{};
};

class FaultTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    seed();
    cache::check_for_page_changes(paths_, settings_, steps_);
  }

  // A copy of the settled root, as a root of its own.
  cache::RuntimePaths copy_of_root(const std::string& name) const {
    const std::filesystem::path copy = dir_.path() / name;
    std::filesystem::remove_all(copy);
    std::filesystem::copy(paths_.root, copy,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    return cache::runtime_paths_for(copy);
  }

  static std::vector<std::string> at(const cache::RuntimePaths& root, std::vector<std::string> command) {
    std::vector<std::string> arguments = {"--root", root.root.string(), "--resources", root.root.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
  }

  // The program to its end (killed after the time limit), with its output.
  static Finished run(const std::filesystem::path& program, const std::filesystem::path& folder,
                      std::vector<std::string> arguments, const ChildOptions& options = {},
                      std::chrono::seconds limit = std::chrono::seconds(240)) {
    const auto started = std::chrono::steady_clock::now();
    ChildProgram child(program, folder, std::move(arguments), options);
    Finished finished;
    finished.code = wait_at_most(child, limit);
    finished.took = std::chrono::steady_clock::now() - started;
    finished.out = child.out();
    finished.err = child.err();
    return finished;
  }

  static int wait_at_most(ChildProgram& child, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!child.finished() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!child.finished()) child.kill_now();
    return child.wait();
  }

  // The data changes that the change log holds, without their detection times, in order.
  static std::vector<std::string> logged_data_changes(const cache::RuntimePaths& root) {
    std::vector<std::string> found;
    const support::Json log = cache::read_json(root.change_log_path, support::Json::object());
    for (support::Json entry : log.value("entries", support::Json::array())) {
      const std::string type = entry.value("type", "");
      if (type == "baseline" || type == "page_changed" || type == "fetch_error") continue;
      entry.erase("detected_at");
      found.push_back(entry.dump());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  static std::int64_t count_rows(const std::filesystem::path& database, const std::string& table) {
    support::Database db(database, support::Database::Mode::read_only);
    return std::get<std::int64_t>(db.query("SELECT count(*) FROM " + table).at(0)[0]);
  }

  // Every store parses and the database is whole, with no page fewer than the settled root.
  void expect_readable_and_complete(const cache::RuntimePaths& root) const {
    for (const std::filesystem::path& store : {root.manifest_path, root.change_log_path, root.status_path,
                                               root.snapshot_path}) {
      EXPECT_TRUE(cache::read_json(store, support::Json()).is_object()) << store;
    }
    support::Database db(root.database_path, support::Database::Mode::read_only);
    EXPECT_EQ(std::get<std::string>(db.query("PRAGMA integrity_check").at(0)[0]), "ok");
    EXPECT_GE(count_rows(root.database_path, "pages"), count_rows(paths_.database_path, "pages"));
    EXPECT_GE(count_rows(root.database_path, "poll_observations"), count_rows(paths_.database_path, "poll_observations"));
    const std::optional<cache::PageManifest> manifest = cache::read_manifest(root);
    ASSERT_TRUE(manifest);
    EXPECT_GE(manifest->pages.size(), cache::read_manifest(paths_)->pages.size());
  }

  static std::vector<std::filesystem::path> temporary_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (support::is_temporary_name(entry.path().filename().string())) found.push_back(entry.path());
    }
    return found;
  }
};

// Kill moments spread evenly on a logarithmic scale from `first` to `last`.
inline std::vector<std::chrono::duration<double>> log_spread(std::size_t count, double first, double last) {
  std::vector<std::chrono::duration<double>> moments;
  for (std::size_t i = 0; i < count; ++i) {
    const double share = count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
    moments.emplace_back(first * std::pow(last / first, share));
  }
  return moments;
}

// The number of kills, 30 unless STIMMWAAGE_KILL_COUNT says otherwise (the longer run of the
// benchmark script).
inline std::size_t kill_count() {
  const char* given = std::getenv("STIMMWAAGE_KILL_COUNT");
  const long count = given != nullptr ? std::atol(given) : 0;
  return count > 0 ? static_cast<std::size_t>(count) : 30;
}

}  // namespace stimmwaage::testing
