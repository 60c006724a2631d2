/*
 * Checks when the cache hands out a kept copy of a file, reads it again or gives nothing. Each
 * call passes the path with a stat result, and the tests change the file before or after taking
 * that stat to create the cases. The returned handles are compared as well as their text, because
 * only the handle tells a kept copy from a fresh read.
 */
#include "tray/small_file_cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/temp_dir.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

// Writes the file and, when asked, dates its last modification an hour back (its change time
// stays now).
void write(const fs::path& path, const std::string& text, bool backdated = false) {
  // The temporary stream closes at the end of this statement; a later flush would overwrite the
  // backdated time.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  if (backdated) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

struct stat stat_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info;
}

TEST(SmallFileCache, KeepsAnUnchangedFileAndReadsItAgainOnceItChanges) {
  testing::TempDir dir;
  const auto path = dir / "index.html";
  SmallFileCache cache(std::chrono::nanoseconds(0));

  write(path, "first", true);
  const auto kept = cache.bytes(path, stat_of(path));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "first");
  EXPECT_EQ(cache.bytes(path, stat_of(path)), kept);

  // Changed in place, same size.
  write(path, "again");
  // Both texts have five bytes, so the size cannot show the change.
  const auto changed = cache.bytes(path, stat_of(path));
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, "again");

  // Replaced by another file of the same size and modification time: only the inode differs.
  const auto old_time = fs::last_write_time(path);
  // The old file still exists while this one is written, so the two cannot share an inode.
  write(dir / "next", "third");
  fs::last_write_time(dir / "next", old_time);
  fs::rename(dir / "next", path);
  const auto replaced = cache.bytes(path, stat_of(path));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*replaced, "third");
}

TEST(SmallFileCache, AFileChangedWithinTheSettlingTimeIsReadEachTime) {
  testing::TempDir dir;
  const auto path = dir / "app.js";
  SmallFileCache cache;
  write(path, "let x = 1;");
  const auto first = cache.bytes(path, stat_of(path));
  const auto second = cache.bytes(path, stat_of(path));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*second, "let x = 1;");
  EXPECT_NE(first, second);
}

TEST(SmallFileCache, GivesNothingForALargeFileOrOneNoLongerAsStated) {
  testing::TempDir dir;
  SmallFileCache cache(std::chrono::nanoseconds(0));
  const auto large = dir / "large.js";
  write(large, std::string(SmallFileCache::MAX_FILE_BYTES + 1, 'x'), true);
  EXPECT_FALSE(cache.bytes(large, stat_of(large)));

  const auto path = dir / "index.html";
  write(path, "before", true);
  // This stat describes the file before the rename; both texts have six bytes, so the size alone
  // would still match.
  const auto stated = stat_of(path);
  write(dir / "next", "after!");
  fs::rename(dir / "next", path);
  EXPECT_FALSE(cache.bytes(path, stated));
  EXPECT_FALSE(cache.bytes(dir / "missing", stated));
}

}  // namespace
}  // namespace stimmwaage::tray
