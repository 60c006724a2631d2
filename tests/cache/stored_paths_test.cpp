// Paths in the runtime files: kept relative to ROOT, and never leading out of it when read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cache/store/stored_paths.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;

const RuntimePaths PATHS = runtime_paths_for("/srv/neu");

TEST(StoredPaths, APathUnderRootIsKeptRelativeAndOneOutsideAsItIs) {
  EXPECT_EQ(stored_path(PATHS, "/srv/neu/cache/official_results/a.html"), "cache/official_results/a.html");
  EXPECT_EQ(stored_path(PATHS, "data/raw_html/b.html"), "data/raw_html/b.html");
  EXPECT_EQ(stored_path(PATHS, "/anderswo/c.html"), "/anderswo/c.html");
  EXPECT_EQ(stored_path(PATHS, "/srv/neuer/c.html"), "/srv/neuer/c.html");
}

TEST(StoredPaths, AKeptPathAlwaysNamesAFileInThisRoot) {
  struct Case {
    const char* stored;
    const char* resolved;
  };
  for (const Case& c : {
           Case{"cache/official_results/a.html", "/srv/neu/cache/official_results/a.html"},
           Case{"/srv/neu/data/raw_html/b.html", "/srv/neu/data/raw_html/b.html"},
           // A root that was moved away from /srv/alt: the same place in this root.
           Case{"/srv/alt/cache/official_results/a.html", "/srv/neu/cache/official_results/a.html"},
           Case{"/srv/alt/data/raw_html/b.html", "/srv/neu/data/raw_html/b.html"},
           Case{"/srv/alt/data/cache/x.html", "/srv/neu/cache/x.html"},
           // Anything else only by its name, in the cache folder.
           Case{"/home/anna/seite.html", "/srv/neu/cache/seite.html"},
           Case{"/srv/alt/cache/../../etc/passwd", "/srv/neu/cache/passwd"},
           Case{"../../etc/passwd", "/srv/neu/cache/passwd"},
           Case{"data/../../x.html", "/srv/neu/cache/x.html"},
       }) {
    EXPECT_EQ(resolve_stored_path(PATHS, c.stored), fs::path(c.resolved)) << c.stored;
  }
}

}  // namespace
}  // namespace stimmwaage::cache
