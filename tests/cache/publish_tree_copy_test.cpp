/*
 * Exercises copy_tree_contents, which copies the contents of a source folder into a target and,
 * when mirroring, deletes what the source does not have. A small site below a temporary folder is
 * the source, and the target is absent until a test or the copy creates it. Results are judged by
 * the returned TreeCopy and by reading the target back. Failures are provoked with real file
 * system state, such as entries of the wrong kind, locked folders and a file size limit, and the
 * tests then look for the path concerned in the error text.
 */
#include "cache/publish/tree_copy.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/publish/publish_errors.hpp"
#include "cache/publish_test_files.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::bytes_of;
using testing::put;
using testing::tree;

// lstat describes a link itself and not what it points to. EXPECT is used because ASSERT cannot
// return from a function with a result; on failure the caller gets a zeroed struct.
struct stat stat_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Access and modification times well apart and well in the past, whole seconds plus a fraction.
void set_old_times(const fs::path& path, time_t access, time_t modification) {
  const struct timespec times[2] = {{access, 250000000}, {modification, 750000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class TreeCopyTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path source = dir / "site";
  fs::path target = dir / "public";

  void SetUp() override {
    put(source / "index.html", "<html>Start</html>");
    put(source / "data" / "summary.json", "{\"polls\": 12}");
    put(source / ".hidden" / ".htaccess", "Options -Indexes");
    fs::create_directories(source / "empty");
  }
};

TEST_F(TreeCopyTest, CopiesEveryFileWithItsTimesAndReadOnlyAttributeEveryTime) {
  put(source / "downloads" / "readme.txt", "nur lesen");
  fs::permissions(source / "downloads" / "readme.txt", fs::perms::owner_read | fs::perms::group_read);
  // The access time is older than the modification time, the case in which Linux mounts with
  // relatime update it on a read. The copy must therefore take the times before it reads the file.
  set_old_times(source / "index.html", 1000000000, 1100000000);

  const TreeCopy first = copy_tree_contents(source, target);
  // Four files make 18 + 13 + 16 + 9 = 56 bytes; folders, the empty one included, are not counted.
  // The final false also shows that mirroring is off unless asked for.
  EXPECT_EQ(first, (TreeCopy{source, target, 4, 18 + 13 + 16 + 9, 0, false}));
  EXPECT_THAT(tree(target), ElementsAre(".hidden", ".hidden/.htaccess", "data", "data/summary.json", "downloads",
                                        "downloads/readme.txt", "empty", "index.html"));
  // The times are read before anything opens the copy, since reading its contents could move the
  // access time.
  const struct stat copied = stat_of(target / "index.html");
  EXPECT_EQ(copied.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(copied.st_atim.tv_nsec, 250000000);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 750000000);
  EXPECT_EQ(stat_of(target / "downloads" / "readme.txt").st_mode & 0777, 0440u);

  // The read-only copy from the first run is replaced too, not refused.
  put(source / "index.html", "<html>Neu</html>");
  // put opens the existing file for writing and reports no failure, so an ordinary user needs the
  // write permission back first; otherwise the old text would stay.
  fs::permissions(source / "downloads" / "readme.txt", fs::perms::owner_all, fs::perm_options::add);
  put(source / "downloads" / "readme.txt", "jetzt neu");
  fs::permissions(source / "downloads" / "readme.txt", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(copy_tree_contents(source, target).files, 4);
  EXPECT_EQ(bytes_of(target / "index.html"), "<html>Neu</html>");
  EXPECT_EQ(bytes_of(target / "downloads" / "readme.txt"), "jetzt neu");
}

TEST_F(TreeCopyTest, WithoutMirrorWhatOnlyTheTargetHoldsStays) {
  put(target / "stats" / "visits.log", "1");
  put(target / "index.html", "old start page");
  const TreeCopy result = copy_tree_contents(source, target, false);
  EXPECT_EQ(result.removed, 0);
  EXPECT_EQ(bytes_of(target / "stats" / "visits.log"), "1");
  EXPECT_EQ(bytes_of(target / "index.html"), "<html>Start</html>");
}

// A file still being written in the site folder is never published; what a killed
// publication left half-copied in the target goes at the next one.
TEST_F(TreeCopyTest, TemporaryFilesAreNeverCopiedAndStaleOnesLeaveTheTarget) {
  put(support::temporary_path_for(source / "data" / "summary.json"), "{\"pol");
  // The child exits at once and waitpid reaps it, which yields the id of a process that has ended.
  // _exit skips the exit handlers and output buffers inherited from the test program.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string stale = ".index.html." + std::to_string(child) + "-0123456789abcdef.stimmwaage-tmp";
  put(target / stale, "<html>St");

  // Mirroring is off, so the stale file does not go as surplus but because its name marks it as a
  // leftover.
  const TreeCopy result = copy_tree_contents(source, target, false);
  EXPECT_EQ(result.files, 3);
  EXPECT_THAT(tree(target), ElementsAre(".hidden", ".hidden/.htaccess", "data", "data/summary.json", "empty",
                                        "index.html"));
}

struct SurplusCase {
  const char* name;
  std::vector<const char*> files;    // only in the target
  std::vector<const char*> folders;  // only in the target, left empty
  // Deleted entries, folders as well as files: archiv/2024/januar.html gives 3 for the file, 2024
  // and archiv, while data/old.json gives 1 because the source has data too.
  int removed;
};

TEST_F(TreeCopyTest, MirrorRemovesWhatTheSourceLacksDeepestFirstAndCountsIt) {
  const SurplusCase cases[] = {
      {"a file and an empty folder", {"old.html"}, {"leer"}, 2},
      {"a folder holding a file", {"archiv/2024.html"}, {}, 2},
      {"nested folders holding a file", {"archiv/2024/januar.html"}, {}, 3},
      {"a surplus file in a folder the source has", {"data/old.json"}, {}, 1},
      {"an empty folder inside an empty folder", {}, {"a/b"}, 2},
  };
  for (const SurplusCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target);
    for (const char* file : c.files) put(target / file, "surplus");
    for (const char* folder : c.folders) fs::create_directories(target / folder);
    const TreeCopy result = copy_tree_contents(source, target, true);
    EXPECT_EQ(result.removed, c.removed);
    EXPECT_EQ(result.mirror, true);
    EXPECT_EQ(tree(target), tree(source));
  }
}

TEST_F(TreeCopyTest, SurplusFileThatCannotBeDeletedEndsTheMirrorWithThatError) {
  put(target / "gesperrt" / "alt.html", "surplus");
  // Locking the folder blocks removal of the entries in it. The lock is a local variable and is
  // lifted before the fixture deletes the temporary folder, which would otherwise fail on it.
  const testing::WriteProtectedFolder locked(target / "gesperrt");
  if (!locked.blocks()) GTEST_SKIP() << "no way to stop deletions in this folder here";
  try {
    copy_tree_contents(source, target, true);
    FAIL() << "the mirror reported success";
  } catch (const fs::filesystem_error& error) {
    EXPECT_THAT(error.what(), HasSubstr((target / "gesperrt" / "alt.html").string()));
  }
  EXPECT_EQ(bytes_of(target / "index.html"), "<html>Start</html>") << "files copied before stay copied";
}

TEST_F(TreeCopyTest, LinksAreCopiedAsLinksAndNeverFollowedOutOfTheSource) {
  put(dir / "private" / "secret.txt", "geheim");
  fs::create_symlink(dir / "private" / "secret.txt", source / "secret-link");
  fs::create_directory_symlink(dir / "private", source / "private-folder");
  fs::create_symlink("index.html", source / "start.html");

  const TreeCopy result = copy_tree_contents(source, target, true);
  for (const char* link : {"secret-link", "private-folder", "start.html"}) {
    EXPECT_TRUE(fs::is_symlink(target / link)) << link;
    EXPECT_EQ(fs::read_symlink(target / link), fs::read_symlink(source / link)) << link;
  }
  // Three regular files and three links; a link counts as a file but adds no bytes.
  EXPECT_EQ(result.files, 6);
  EXPECT_EQ(result.bytes, 18 + 13 + 16) << "no linked bytes are read";
  EXPECT_THAT(tree(target), ::testing::Not(::testing::Contains(HasSubstr("secret.txt"))));

  // A surplus link on the target goes as a link; what it points to is untouched.
  fs::remove(source / "private-folder");
  // One entry goes, the link; a removal that entered the folder behind it would have counted and
  // deleted secret.txt as well.
  EXPECT_EQ(copy_tree_contents(source, target, true).removed, 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "private-folder")));
  EXPECT_EQ(bytes_of(dir / "private" / "secret.txt"), "geheim");
}

TEST_F(TreeCopyTest, FileCopiedOntoALinkOnTheTargetReplacesTheLinkInsteadOfWritingThroughIt) {
  put(dir / "elsewhere.html", "fremd");
  fs::create_directories(target);
  fs::create_symlink(dir / "elsewhere.html", target / "index.html");
  copy_tree_contents(source, target);
  EXPECT_FALSE(fs::is_symlink(target / "index.html"));
  EXPECT_EQ(bytes_of(target / "index.html"), "<html>Start</html>");
  EXPECT_EQ(bytes_of(dir / "elsewhere.html"), "fremd");
}

TEST_F(TreeCopyTest, MissingSourceOrAFileAsSourceFailsNamingItAndCopiesNothing) {
  put(dir / "site.zip", "PK");
  for (const fs::path& missing : {dir / "nirgends", dir / "site.zip"}) {
    try {
      copy_tree_contents(missing, target, true);
      FAIL() << missing;
    } catch (const WebsiteSourceMissing& error) {
      EXPECT_EQ(std::string(error.what()), "Website-Quelle fehlt: " + missing.string());
    }
  }
  // The source is checked before the target is created, so not even an empty folder appears.
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(TreeCopyTest, CopyThatFailsHalfWayNamesTheFailingPath) {
  struct FailureCase {
    const char* name;
    void (*arrange)(const fs::path& source, const fs::path& target);
    fs::path failing;  // relative to the test folder
  };
  // The pipe has to be recognised by its file type: opening a pipe for reading waits for a writer,
  // and none comes here, so a plain read would hang the test.
  const FailureCase cases[] = {
      {"the target is a file", [](const fs::path&, const fs::path& t) { put(t, "not a folder"); }, "public"},
      {"a file where the source has a folder",
       [](const fs::path&, const fs::path& t) { put(t / "data", "not a folder"); }, "public/data"},
      {"a folder where the source has a file",
       [](const fs::path&, const fs::path& t) { fs::create_directories(t / "index.html" / "x"); }, "public/index.html"},
      {"a named pipe in the source",
       [](const fs::path& s, const fs::path&) { ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0); }, "site/pipe"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target);
    fs::remove(source / "pipe");
    c.arrange(source, target);
    try {
      copy_tree_contents(source, target, true);
      FAIL() << "reported success";
    } catch (const std::exception& error) {
      EXPECT_THAT(error.what(), HasSubstr((dir / c.failing).string()));
    }
  }
}

TEST_F(TreeCopyTest, ReadOnlyTargetFailsNamingTheTarget) {
  fs::create_directories(target);
  const testing::WriteProtectedFolder locked(target);
  if (!locked.blocks()) GTEST_SKIP() << "no way to stop writes into this folder here";
  try {
    copy_tree_contents(source, target, true);
    FAIL() << "reported success";
  } catch (const std::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr(target.string()));
  }
}

// A file size limit makes writes fail the way a full disk does, and it binds root too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG and the copy can report it.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limit = previous_;
    // The hard limit stays as it was, so that an unprivileged process may raise the soft limit
    // again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    // The signal handling comes back last, so the lowered limit does not apply while the default
    // action is in force.
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit previous_ {};
  void (*previous_handler_)(int) = SIG_DFL;
};

TEST_F(TreeCopyTest, WriteThatFailsLikeAFullDiskNamesTheFileAndLeavesNoPartialCopy) {
  put(source / "downloads" / "StimmwaageMonitorSetup.exe", std::string(3 * 1048576, 'M'));
  // The folder must exist even if the copy stops before reaching it, because tree() throws on a
  // missing folder.
  fs::create_directories(target / "downloads");
  try {
    // The limit covers the whole process, so it starts after the 3 MiB source file is written and
    // ends with the try block, before the assertions. Writing the copy breaks off at 1 MiB.
    const FileSizeLimit limit(1048576);
    copy_tree_contents(source, target, true);
    FAIL() << "reported success";
  } catch (const std::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr((target / "downloads" / "StimmwaageMonitorSetup.exe").string()));
  }
  EXPECT_THAT(tree(target / "downloads"), ::testing::IsEmpty()) << "no temporary file and no half installer";
}

TEST_F(TreeCopyTest, OneFolderInsideTheOtherIsRefusedAndNothingIsTouched) {
  put(dir / "keep.txt", "bleibt");
  // The same folder, a target inside the source and a target that holds the source. Mirroring into
  // the last would delete keep.txt as surplus.
  for (const fs::path& inside : {source, source / "data" / "public", dir.path()}) {
    SCOPED_TRACE(inside.string());
    EXPECT_THROW(copy_tree_contents(source, inside, true), PublishRefused);
  }
  EXPECT_EQ(bytes_of(dir / "keep.txt"), "bleibt");
  EXPECT_THAT(tree(source), ElementsAre(".hidden", ".hidden/.htaccess", "data", "data/summary.json", "empty",
                                        "index.html"));
}

}  // namespace
}  // namespace stimmwaage::cache
