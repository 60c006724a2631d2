/*
 * Checks file writing that shows readers either the old or the complete new contents. Data goes to
 * a temporary file beside the target, whose name records the writing process, and takes the
 * target's place when finished. The tests cover the names, the clean-up of leftovers from ended
 * processes, whole-file writes, moves, copies and the writer that needs an explicit commit. After
 * success and failure alike they list the folder to show that no temporary file remains, and
 * failures must name a path involved.
 */
#include "support/atomic_file.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::support {
namespace {

namespace fs = std::filesystem;

// Lists one level only, in no defined order; the callers compare with a single name or only count,
// so the order does not matter to them.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A process id that no running process has: a child that has ended and been reaped.
pid_t ended_process() {
  const pid_t child = fork();
  // The child leaves with _exit so that it neither runs the test program's exit handlers nor
  // flushes output buffers copied from the parent.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child stays in the process table and its id still counts as
  // existing.
  waitpid(child, nullptr, 0);
  return child;
}

TEST(TemporaryNames, AreRecognisedWithTheirWriterAndNothingElseIs) {
  const fs::path made = temporary_path_for("/srv/root/data/stimmwaage.sqlite");
  // The temporary file must share the target's folder, because a rename is atomic only within one
  // file system.
  EXPECT_EQ(made.parent_path(), fs::path("/srv/root/data"));
  EXPECT_EQ(temporary_writer(made.filename().string()), getpid());
  // SQLite puts its write-ahead log beside the database under the same name plus "-wal", so a
  // leftover log has to be recognised as well.
  EXPECT_EQ(temporary_writer(made.filename().string() + "-wal"), getpid());
  EXPECT_EQ(temporary_writer(".status.json.4711-0123456789abcdef.stimmwaage-tmp"), 4711);
  // Each name breaks one part of the pattern: the ending, the leading dot, the process id with a
  // letter in it, the hex digits with a "g", the missing target name, and a process id of 0.
  for (const char* other : {"status.json", ".status.json.4711-0123456789abcdef.tmp", "status.json.4711-0123456789abcdef.stimmwaage-tmp",
                            ".status.json.x4711-0123456789abcdef.stimmwaage-tmp", ".status.json.4711-0123456789abcdeg.stimmwaage-tmp",
                            ".4711-0123456789abcdef.stimmwaage-tmp", ".status.json.0-0123456789abcdef.stimmwaage-tmp"}) {
    EXPECT_FALSE(is_temporary_name(other)) << other;
  }
}

TEST(TemporaryNames, StaleOnesOfEndedWritersAreRemovedThoseOfRunningOnesStay) {
  testing::TempDir dir;
  const pid_t gone = ended_process();
  const std::string stale = fmt::format(".page.html.{}-00000000000000aa.stimmwaage-tmp", gone);
  const std::string stale_folder = fmt::format(".data.{}-00000000000000bb.stimmwaage-tmp", gone);
  // This name carries the id of the running test process, so the clean-up has to leave it alone.
  const fs::path live = temporary_path_for(dir / "site" / "data" / "status.json");
  write_file_atomically(dir / "data" / "raw_html" / stale, "half");
  write_file_atomically(dir / "data" / (".x.sqlite." + std::to_string(gone) + "-00000000000000cc.stimmwaage-tmp-wal"), "");
  write_file_atomically(dir / stale_folder / "inner.html", "half");
  write_file_atomically(live, "being written");
  write_file_atomically(dir / "data" / "raw_html" / "page.html", "whole");

  // The three are the page, the "-wal" file and the folder. The folder goes with its contents and
  // counts once, so inner.html is not reported separately.
  EXPECT_EQ(remove_stale_temporary_files(dir.path()).size(), 3u);
  EXPECT_EQ(names_in(dir / "data" / "raw_html"), std::vector<std::string>{"page.html"});
  EXPECT_EQ(names_in(dir / "data"), std::vector<std::string>{"raw_html"});
  EXPECT_FALSE(fs::exists(dir / stale_folder));
  EXPECT_TRUE(fs::exists(live));
}

TEST(WriteFileAtomically, CreatesParentsAndReplacesContentsWithoutLeavingTemporaryFiles) {
  testing::TempDir dir;
  const fs::path target = dir / "cache/official_results/status.json";
  write_file_atomically(target, "first, longer contents");
  EXPECT_EQ(read_file(target), "first, longer contents");
  // The length is passed because the text contains a zero byte, where construction from a plain
  // literal would stop. The text is also shorter than the first one, so leftover old bytes would
  // show.
  write_file_atomically(target, std::string("zwei\0bytes", 10));
  EXPECT_EQ(read_file(target), std::string("zwei\0bytes", 10));
  write_file_atomically(target, "");
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"status.json"});
}

TEST(MoveIntoPlace, ReplacesTheTargetWithTheFinishedFileAndFailsNamingAMissingOne) {
  testing::TempDir dir;
  write_file_atomically(dir / "stimmwaage.sqlite", "old");
  write_file_atomically(dir / "stimmwaage.sqlite.new", "new");
  move_into_place(dir / "stimmwaage.sqlite.new", dir / "stimmwaage.sqlite");
  EXPECT_EQ(read_file(dir / "stimmwaage.sqlite"), "new");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"stimmwaage.sqlite"});

  try {
    // The error must name the missing source, and the check after it shows that the failed move
    // left the target as it was.
    move_into_place(dir / "gone.new", dir / "stimmwaage.sqlite");
    FAIL() << "a missing file was moved";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find("gone.new"), std::string::npos) << error.what();
  }
  EXPECT_EQ(read_file(dir / "stimmwaage.sqlite"), "new");
}

TEST(WriteFileAtomically, KeepsThePermissionsOfTheFileItReplaces) {
  testing::TempDir dir;
  const fs::path target = dir / "shared.json";
  write_file_atomically(target, "a");
  // Replacing a file by rename brings in a new file with its own mode, so the old mode, here 0640,
  // has to be carried over on purpose.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  write_file_atomically(target, "b");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteFileAtomically, FailureNamesThePathAndRemovesTheTemporaryFile) {
  testing::TempDir dir;
  const fs::path folder_in_the_way = dir / "site";
  // The folder holds a subfolder, so it cannot be replaced as if it were empty.
  fs::create_directories(folder_in_the_way / "data");
  try {
    write_file_atomically(folder_in_the_way, "x");
    FAIL() << "replacing a folder by a file must fail";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(folder_in_the_way.string()), std::string::npos) << error.what();
  }
  // The temporary file would have been a neighbour of the target, in this very folder.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"site"});
}

TEST(WriteFileAtomically, ConcurrentWritersLeaveOneCompleteVersion) {
  testing::TempDir dir;
  const fs::path target = dir / "status.json";
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    // All threads share one process id, so temporary names must differ in more than that id. The
    // index is captured by value because the loop goes on changing it while the threads run.
    writers.emplace_back([&target, i] {
      for (int round = 0; round < 20; ++round) write_file_atomically(target, std::string(10000, static_cast<char>('a' + i)));
    });
  }
  for (auto& writer : writers) writer.join();
  const std::string contents = read_file(target);
  // Must stop the test on a wrong size, since front() on an empty string is undefined.
  ASSERT_EQ(contents.size(), 10000u);
  // Each writer uses a single letter, from "a" to "h", so a second letter would mean that two
  // versions were mixed.
  EXPECT_EQ(contents.find_first_not_of(contents.front()), std::string::npos);
  EXPECT_EQ(names_in(dir.path()).size(), 1u);
}

TEST(CopyFileAtomically, StreamsFilesLargerThanOneChunkIntactAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  // The odd length is no multiple of a power-of-two chunk, so the last chunk is a partial one.
  std::string installer(3 * 1048576 + 7, '\0');
  // The values repeat every 251 bytes, which does not line up with power-of-two chunks, so
  // swapped, lost or repeated chunks change the contents.
  for (std::size_t i = 0; i < installer.size(); ++i) installer[i] = static_cast<char>(i * 131 % 251);
  write_file_atomically(dir / "source" / "setup.exe", installer);
  write_file_atomically(dir / "target" / "setup.exe", "an older, shorter installer");
  EXPECT_EQ(copy_file_atomically(dir / "source" / "setup.exe", dir / "target" / "setup.exe"), installer.size());
  EXPECT_EQ(read_file(dir / "target" / "setup.exe"), installer);
  EXPECT_EQ(names_in(dir / "target"), std::vector<std::string>{"setup.exe"});
}

TEST(CopyFileAtomically, FailureNamesThePathAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  write_file_atomically(dir / "index.html", "<html></html>");
  // Opening a named pipe for reading normally waits for a writer, so a copy that did not refuse it
  // could hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir / "target" / "index.html" / "in the way");
  // The three fail in different places: the source is missing, the source is no regular file, and
  // the target is a folder that is not empty.
  const std::pair<fs::path, fs::path> cases[] = {
      {dir / "missing.html", dir / "target" / "missing.html"},
      {dir / "pipe", dir / "target" / "pipe"},
      {dir / "index.html", dir / "target" / "index.html"},
  };
  for (const auto& [from, to] : cases) {
    try {
      copy_file_atomically(from, to);
      ADD_FAILURE() << from;
    } catch (const std::system_error& error) {
      const std::string text = error.what();
      EXPECT_TRUE(text.find(from.string()) != std::string::npos || text.find(to.string()) != std::string::npos)
          << text;
    }
  }
  // What remains is the folder created above as an obstacle; neither a partial copy nor a
  // temporary file was added.
  EXPECT_EQ(names_in(dir / "target"), std::vector<std::string>{"index.html"});
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyOnCommit) {
  testing::TempDir dir;
  const fs::path target = dir / "site/data_bundle.js";
  write_file_atomically(target, "old");
  {
    AtomicFileWriter writer(target);
    writer.write("new ");
    // Written data stays out of the target until the commit, and after it the writer accepts no
    // more.
    EXPECT_EQ(read_file(target), "old");
    writer.write("contents");
    writer.commit();
    EXPECT_THROW(writer.write("more"), std::logic_error);
  }
  EXPECT_EQ(read_file(target), "new contents");
  {
    // Destroying a writer without a commit discards its temporary file and leaves the target
    // alone.
    AtomicFileWriter abandoned(target);
    abandoned.write("half");
  }
  EXPECT_EQ(read_file(target), "new contents");
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"data_bundle.js"});
}

TEST(ReadFile, ThrowsNamingThePathForMissingFilesAndFolders) {
  testing::TempDir dir;
  // On Linux a folder can be opened for reading and only the read itself fails, so errors have to
  // be caught at both steps.
  for (const fs::path& path : {dir / "missing.json", dir.path()}) {
    try {
      read_file(path);
      ADD_FAILURE() << path;
    } catch (const std::system_error& error) {
      EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace stimmwaage::support
