/*
 * Checks the conversion between request targets and lists of path segments in both directions: a
 * table of targets with their exact segments, a list of targets that must give no path, and
 * segments written back as targets.
 */
#include "tray/request_path.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::tray {
namespace {

struct PathCase {
  const char* target;
  std::vector<std::string> segments;
  bool trailing_slash;
};

TEST(SitePathTest, DecodesAndKeepsEveryTargetInsideTheFolder) {
  // Dots are resolved after decoding and cannot climb above the root: /a/./b/../c gives a and c,
  // /../../etc/passwd gives etc and passwd. An encoded slash or backslash separates segments as
  // well.
  const std::vector<PathCase> cases = {
      {"/", {}, true},
      {"/index.html", {"index.html"}, false},
      {"/data/status.json?x=1#top", {"data", "status.json"}, false},
      {"/data/", {"data"}, true},
      {"/a/./b/../c", {"a", "c"}, false},
      {"/../../etc/passwd", {"etc", "passwd"}, false},
      {"/%2e%2e/%2E%2E/secret.txt", {"secret.txt"}, false},
      {"/..%5c..%5csecret.txt", {"secret.txt"}, false},
      {"//etc//passwd", {"etc", "passwd"}, false},
      {"/%2fetc%2fpasswd", {"etc", "passwd"}, false},
      {"/data/..", {}, false},
      {"/Gr%C3%BCne.html", {"Grüne.html"}, false},
      {"/a%20b", {"a b"}, false},
  };
  for (const auto& c : cases) {
    const auto path = site_path_from_target(c.target);
    ASSERT_TRUE(path) << c.target;
    EXPECT_EQ(path->segments, c.segments) << c.target;
    EXPECT_EQ(path->trailing_slash, c.trailing_slash) << c.target;
  }
}

TEST(SitePathTest, RefusesTargetsThatCannotNameAFile) {
  // %c0%ae is an overlong UTF-8 dot and %ed%a0%80 an encoded surrogate; neither is valid UTF-8.
  for (const char* target : {"", "index.html", "http://127.0.0.1/", "*", "/%", "/%4", "/%zz", "/a%00.html",
                             "/%c0%ae%c0%ae/secret.txt", "/%c0%af", "/%e0%80%ae", "/%ff", "/%ed%a0%80"}) {
    EXPECT_FALSE(site_path_from_target(target)) << target;
  }
}

TEST(SitePathTest, WritesAFolderTargetWithOneLeadingSlashAndEscapes) {
  EXPECT_EQ(target_from_site_path({{}, false}), "/");
  // Two leading slashes would make a browser take the first segment for a host name.
  EXPECT_EQ(target_from_site_path({{"evil.example", "data"}, true}), "/evil.example/data/");
  EXPECT_EQ(target_from_site_path({{"Grüne Liste", "a?b"}, false}), "/Gr%C3%BCne%20Liste/a%3Fb");
}

}  // namespace
}  // namespace stimmwaage::tray
