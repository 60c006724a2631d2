/*
 * Replaces files by building the new contents in a temporary file beside the target and renaming
 * it over the target, so the old contents stay until that last step. TemporaryFile owns the file:
 * it creates it under a fresh name and unlinks it on destruction unless commit() was called.
 * write_file_atomically, AtomicFileWriter and copy_file_atomically fill one and hand it to
 * replace_with, which flushes, closes, renames and commits in that order. The name carries the
 * writer's process id, which temporary_writer reads back so that remove_stale_temporary_files can
 * tell leftovers from files still being written.
 */
#include "support/atomic_file.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/file_descriptor.hpp"

namespace stimmwaage::support {
namespace {

namespace fs = std::filesystem;

// Long enough to recognise the target, short enough to stay under the file name limit.
constexpr std::size_t TEMPORARY_NAME_STEM = 96;
constexpr int TEMPORARY_NAME_ATTEMPTS = 8;

[[noreturn]] void fail(int error, std::string_view action, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), fmt::format("cannot {} {}", action, path.string()));
}

constexpr std::string_view TEMPORARY_SUFFIX = ".stimmwaage-tmp";

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
// belongs to another user.
bool writer_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS && !fd_.is_open(); ++attempt) {
      path_ = temporary_path_for(target);
      fd_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      // O_EXCL refuses a name that is already taken, which is worth another try with new random
      // digits; a different error, such as a missing folder, would only repeat.
      if (!fd_.is_open() && errno != EEXIST) break;
    }
    if (!fd_.is_open()) fail(errno, "create a temporary file for", target);
  }
  ~TemporaryFile() {
    fd_.close();
    if (!committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }
  int close() { return fd_.close(); }
  void commit() { committed_ = true; }

 private:
  fs::path path_;
  FileDescriptor fd_;
  bool committed_ = false;
};

// One write may take fewer bytes than asked: if 4 of 10 go out, the loop continues with the
// remaining 6.
void write_all(int fd, std::string_view bytes, const fs::path& target) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno, "write", target);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A replaced file keeps the permissions it had rather than taking the temporary file's.
void keep_permissions(int fd, const fs::path& target) {
  struct stat existing {};
  // The mask drops the file type and keeps the permission, set-id and sticky bits. Without a
  // regular file at the target, the temporary file keeps the mode it was created with.
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd, existing.st_mode & 07777);
  }
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing for readers.
void sync_folder(const fs::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.is_open()) ::fsync(fd.get());
}

constexpr std::size_t COPY_CHUNK_BYTES = 1048576;

std::uintmax_t copy_all(int from, int to, const fs::path& source, const fs::path& target) {
  std::vector<char> buffer(COPY_CHUNK_BYTES);
  std::uintmax_t copied = 0;
  while (true) {
    const ssize_t count = ::read(from, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      fail(errno, "read", source);
    }
    if (count == 0) return copied;
    write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(count)), target);
    copied += static_cast<std::uintmax_t>(count);
  }
}

// Flushes and closes the temporary file, then renames it over the target; with a durable
// rename the folder is flushed as well.
void replace_with(TemporaryFile& temporary, const fs::path& path, bool durable_rename = true) {
  // The flush must come before the rename, or a crash could leave the target's name on incomplete
  // data. A failure before commit() leaves the temporary file to its destructor and the target
  // untouched.
  if (::fsync(temporary.fd()) != 0) fail(errno, "flush", path);
  if (temporary.close() != 0) fail(errno, "write", path);
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) fail(errno, "replace", path);
  temporary.commit();
  if (durable_rename) sync_folder(path.parent_path());
}

// Large files are handed to the disk while they are written, a few megabytes at a time, so
// that their flush at the end does not wait for all of it at once.
constexpr std::uint64_t WRITEBACK_BYTES = std::uint64_t{8} << 20;

void start_writeback(int fd, std::uint64_t offset, std::uint64_t bytes) {
#ifdef __linux__
  ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(bytes), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)offset, (void)bytes;
#endif
}

void create_parent(const fs::path& path) {
  const fs::path folder = path.parent_path();
  if (!folder.empty()) fs::create_directories(folder);
}

}  // namespace

fs::path temporary_path_for(const fs::path& target) {
  std::random_device entropy;
  const std::uint64_t random = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
  const std::string stem = target.filename().string().substr(0, TEMPORARY_NAME_STEM);
  // For "poll.csv" written by process 1234 this gives a name like
  // ".poll.csv.1234-00000000000000ff.stimmwaage-tmp", with the random number padded to the 16
  // digits that temporary_writer expects.
  return target.parent_path() / fmt::format(".{}.{}-{:016x}{}", stem, ::getpid(), random, TEMPORARY_SUFFIX);
}

std::optional<pid_t> temporary_writer(std::string_view name) {
  // A database built under a temporary name may leave its journal files beside it.
  for (const std::string_view companion : {"-wal", "-shm", "-journal"}) {
    if (name.ends_with(companion)) {
      name.remove_suffix(companion.size());
      break;
    }
  }
  if (!name.starts_with('.') || !name.ends_with(TEMPORARY_SUFFIX)) return std::nullopt;
  name.remove_suffix(TEMPORARY_SUFFIX.size());
  constexpr std::size_t RANDOM_DIGITS = 16;
  // The length check comes first, so that the position of the hyphen cannot fall before the start
  // of the name.
  if (name.size() < RANDOM_DIGITS + 3 || name[name.size() - RANDOM_DIGITS - 1] != '-') return std::nullopt;
  const std::string_view random = name.substr(name.size() - RANDOM_DIGITS);
  if (random.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  name.remove_suffix(RANDOM_DIGITS + 1);
  // What is left is like ".poll.csv.1234". The last dot splits off the process id, so dots within
  // the stem do no harm; a dot at position 0 means there is no stem.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  const std::string_view digits = name.substr(dot + 1);
  // Nine digits are at most 999999999, which fits a 32-bit process id, so neither the conversion
  // nor the cast can overflow.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
  // Zero is rejected because kill(0, 0) addresses the caller's own process group, which would make
  // the writer look alive.
  return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

bool is_temporary_name(std::string_view name) { return temporary_writer(name).has_value(); }

std::vector<fs::path> remove_stale_temporary_files(const fs::path& folder) {
  std::vector<fs::path> removed;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const std::optional<pid_t> writer = temporary_writer(walk->path().filename().string());
    if (!writer || writer_alive(*writer)) continue;
    const fs::path path = walk->path();
    // The folder is about to be deleted, so the walk must not try to step into it afterwards.
    if (walk->is_directory(error)) walk.disable_recursion_pending();
    std::error_code ignored;
    if (fs::remove_all(path, ignored) > 0) removed.push_back(path);
  }
  return removed;
}

void write_file_atomically(const fs::path& path, std::string_view bytes) {
  create_parent(path);
  TemporaryFile temporary(path);
  // Set before the first byte is written, so the contents don't sit under a wider mode meanwhile;
  // a read-only mode does not stop writes through the open descriptor.
  keep_permissions(temporary.fd(), path);
  write_all(temporary.fd(), bytes, path);
  replace_with(temporary, path);
}

struct AtomicFileWriter::Temporary {
  explicit Temporary(const fs::path& target) : file(target) {}
  TemporaryFile file;
};

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : target_(target) {
  create_parent(target_);
  temporary_ = std::make_unique<Temporary>(target_);
  keep_permissions(temporary_->file.fd(), target_);
}

// Defined here because unique_ptr needs the complete Temporary to delete it; destroying an
// uncommitted one removes its file.
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes) {
  if (!temporary_) throw std::logic_error("the file is already in place");
  write_all(temporary_->file.fd(), bytes, target_);
  written_ += bytes.size();
  // With writes of 3 MiB, the third brings the total to 9 MiB, passes the 8 MiB threshold and
  // starts all 9; the next range begins there.
  if (written_ - written_back_ >= WRITEBACK_BYTES) {
    start_writeback(temporary_->file.fd(), written_back_, written_ - written_back_);
    written_back_ = written_;
  }
}

void start_writing_back(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // A length of 0 means everything from the offset to the end of the file.
  if (fd.is_open()) start_writeback(fd.get(), 0, 0);
}

void AtomicFileWriter::commit() {
  if (!temporary_) throw std::logic_error("the file is already in place");
  replace_with(temporary_->file, target_);
  // Emptying the pointer makes a later write or second commit throw. If replace_with throws, this
  // line is not reached and the destructor still cleans up.
  temporary_.reset();
}

// Both paths must be on the same file system, since rename cannot cross one. When a step up to the
// rename fails, the finished file stays where it was.
void move_into_place(const fs::path& finished, const fs::path& target) {
  {
    FileDescriptor fd(::open(finished.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open()) fail(errno, "open", finished);
    if (::fsync(fd.get()) != 0) fail(errno, "flush", finished);
  }
  if (::rename(finished.c_str(), target.c_str()) != 0) fail(errno, "replace", target);
  sync_folder(target.parent_path());
}

std::uintmax_t copy_file_atomically(const fs::path& source, const fs::path& target) {
  // Not blocking on open: a named pipe in the source must fail here, not hang the copy.
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in.is_open()) fail(errno, "open", source);
  struct stat info {};
  // Asks the open descriptor rather than the path, so the file checked is the very one that is
  // read.
  if (::fstat(in.get(), &info) != 0) fail(errno, "read", source);
  if (!S_ISREG(info.st_mode)) fail(EINVAL, "copy the special file", source);
  // Missing parent folders are not created here, so the target's folder must already exist.
  TemporaryFile temporary(target);
  const std::uintmax_t copied = copy_all(in.get(), temporary.fd(), source, target);
  if (::fchmod(temporary.fd(), info.st_mode & 07777) != 0) fail(errno, "set the permissions of", target);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // The times are set after the last byte, because writing would move the modification time
  // forward again.
  if (::futimens(temporary.fd(), times) != 0) fail(errno, "set the file times of", target);
  replace_with(temporary, target, false);
  return copied;
}

std::string read_file(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_open()) fail(errno, "open", path);
  struct stat info {};
  std::string bytes;
  // The size only saves reallocations; the loop reads until end of file, so a file that reports 0
  // or grows meanwhile is still read to its end.
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail(errno, "read", path);
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace stimmwaage::support
