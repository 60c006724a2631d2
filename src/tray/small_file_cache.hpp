#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace stimmwaage::tray {

// The bytes of small files read before, kept while each file stays as it was, so that serving
// one again costs a stat of it instead of opening and reading it. A file counts as unchanged
// while its device, inode, size, modification and change times are; one changed within the
// settling time is read each time and not kept, since a write in the same tick of the file
// system's clock would leave those times as they were. Safe to use from several threads.
class SmallFileCache {
 public:
  // Files up to this size are kept.
  static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
  // All the kept bytes together; when the next file would not fit, everything kept goes.
  static constexpr std::size_t MAX_TOTAL_BYTES = 8 * 1024 * 1024;
  static constexpr std::chrono::nanoseconds SETTLING_TIME = std::chrono::seconds(2);

  explicit SmallFileCache(std::chrono::nanoseconds settling_time = SETTLING_TIME) : settling_time_(settling_time) {}

  // The whole file at the path, whose stat is given (a regular file): the kept bytes when it
  // has not changed since, else read now. Nothing when it is larger than MAX_FILE_BYTES,
  // cannot be read, or is no longer the file stated.
  std::shared_ptr<const std::string> bytes(const std::string& path, const struct stat& info);

 private:
  struct Entry {
    struct stat info;
    std::shared_ptr<const std::string> bytes;
  };
  std::chrono::nanoseconds settling_time_;
  std::shared_mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::size_t total_bytes_ = 0;
};

}  // namespace stimmwaage::tray
