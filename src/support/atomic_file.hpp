#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace stimmwaage::support {

// Replaces the file with the bytes so that a reader sees either the old or the new contents:
// writes a temporary file in the same folder, flushes it to disk and renames it over the target.
// Creates missing parent folders. Throws std::system_error or std::runtime_error on failure.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// A file written piece by piece that replaces the target only on commit, atomically as above;
// without a commit (an error on the way) the target keeps its old contents and the temporary
// file is removed. Creates missing parent folders.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view bytes);
  // Flushes the file to disk and renames it over the target.
  void commit();

 private:
  struct Temporary;
  std::filesystem::path target_;
  std::unique_ptr<Temporary> temporary_;
  std::uint64_t written_ = 0;         // bytes written so far
  std::uint64_t written_back_ = 0;    // bytes whose writing to disk has been started
};

// Asks the system to start writing the file's changed pages to disk now, without waiting for
// them: the flush before the file is moved into place then has little left to wait for. Does
// nothing where the system has no such request or the file cannot be opened.
void start_writing_back(const std::filesystem::path& path);

// Moves a finished file (built beside the target) into the target's place: flushes it to disk,
// renames it over the target and makes the rename durable. Throws on failure.
void move_into_place(const std::filesystem::path& finished, const std::filesystem::path& target);

// Copies a regular file onto the target so that a reader sees the old or the new contents:
// the bytes are streamed into a temporary file beside the target, which takes the source's
// permission bits (a read-only file stays read-only) and its access and modification times,
// is flushed (so that a full disk or a failing network drive shows here, not after the copy
// was reported done) and renamed over the target. A read-only file or a link at the target is
// thus replaced rather than refused or written through. The rename itself is not made durable
// (one folder flush per file would double the time of a tree copy; a lost rename is repaired
// by the next copy). Returns the number of bytes copied; throws, naming the path, when the
// source is no regular file or a step fails.
std::uintmax_t copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target);

// Every temporary file or folder that the programs make is named after its target, its
// writer's process id and a random part: ".{name}.{pid}-{16 hex digits}.stimmwaage-tmp", in the
// target's folder. A database built under such a name may have "-wal", "-shm" or "-journal"
// companions.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);
// The writer's process id when the file name is such a temporary name.
std::optional<pid_t> temporary_writer(std::string_view file_name);
bool is_temporary_name(std::string_view file_name);

// Removes, below the folder, every temporary file and folder whose writer is no longer
// running (a program that was killed); those of running programs stay. Returns what it
// removed; what it cannot remove or read is passed over.
std::vector<std::filesystem::path> remove_stale_temporary_files(const std::filesystem::path& folder);

// Reads the whole file as bytes; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace stimmwaage::support
