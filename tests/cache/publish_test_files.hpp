#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace stimmwaage::testing {

inline void put(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths below the folder, relative, with "/" separators, sorted; links are not followed.
inline std::vector<std::string> tree(const std::filesystem::path& folder) {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    result.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::sort(result.begin(), result.end());
  return result;
}

// Stops every change inside a folder (new files, deletions) for the life of the object: by the
// file system's immutable flag, which holds even for root, or else, for an ordinary user, by
// taking away the write permission. blocks() tells whether a write was really refused, so that
// a test can skip where neither works.
class WriteProtectedFolder {
 public:
  explicit WriteProtectedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    immutable_ = set_immutable(true);
    if (!immutable_ && ::geteuid() != 0) {
      previous_ = std::filesystem::status(folder_).permissions();
      std::filesystem::permissions(folder_, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::remove);
      chmodded_ = true;
    }
  }
  ~WriteProtectedFolder() {
    if (immutable_) set_immutable(false);
    if (chmodded_) std::filesystem::permissions(folder_, previous_);
  }
  WriteProtectedFolder(const WriteProtectedFolder&) = delete;
  WriteProtectedFolder& operator=(const WriteProtectedFolder&) = delete;

  bool blocks() const {
    const std::filesystem::path probe = folder_ / ".write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }

 private:
  bool set_immutable(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::filesystem::path folder_;
  bool immutable_ = false;
  bool chmodded_ = false;
  std::filesystem::perms previous_{};
};

}  // namespace stimmwaage::testing
