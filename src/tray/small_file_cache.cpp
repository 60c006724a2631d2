/*
 * Answers repeated reads of a small file from memory as long as the caller's stat matches the one
 * kept with the bytes. Lookups share the lock and changes to the map take it alone. The file is
 * read with no lock held, so a slow disk holds up no other thread, though two threads may read the
 * same file at once. total_bytes_ is the sum of the kept sizes and has to change together with
 * entries_.
 */
#include "tray/small_file_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "support/file_descriptor.hpp"

namespace stimmwaage::tray {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && same_time(a.st_mtim, b.st_mtim) &&
         same_time(a.st_ctim, b.st_ctim);
}

std::chrono::nanoseconds since_epoch(const timespec& time) {
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Whether the file's last change lies longer ago than the settling time.
bool settled(const struct stat& info, std::chrono::nanoseconds settling_time) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  // The later of the two counts, since setting a modification time back still renews the change
  // time.
  const auto changed = std::max(since_epoch(info.st_mtim), since_epoch(info.st_ctim));
  return since_epoch(now) - changed > settling_time;
}

// The file's bytes as they are while it has the stat given; no value when it differs or
// cannot be read.
std::shared_ptr<std::string> read_whole(const std::string& path, const struct stat& info) {
  support::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat opened {};
  // The path may have come to name another file since the caller's stat, so the opened file itself
  // is compared.
  if (!fd.is_open() || ::fstat(fd.get(), &opened) != 0 || !same_file(opened, info)) return nullptr;
  auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes->size()) {
    const auto n = ::pread(fd.get(), bytes->data() + got, bytes->size() - got, static_cast<off_t>(got));
    // Zero means that the file ends before the size its stat gave.
    if (n <= 0) return nullptr;
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace

std::shared_ptr<const std::string> SmallFileCache::bytes(const std::string& path, const struct stat& info) {
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > MAX_FILE_BYTES) return nullptr;
  {
    const std::shared_lock lock(mutex_);
    const auto kept = entries_.find(path);
    if (kept != entries_.end() && same_file(kept->second.info, info)) return kept->second.bytes;
  }
  std::shared_ptr<const std::string> bytes = read_whole(path, info);
  if (!bytes || !settled(info, settling_time_)) return bytes;
  const std::unique_lock lock(mutex_);
  if (const auto old = entries_.find(path); old != entries_.end()) {
    // The entry may be outdated or just stored by another thread; its size must leave the total
    // before the new one is added.
    total_bytes_ -= old->second.bytes->size();
    entries_.erase(old);
  }
  if (total_bytes_ + bytes->size() > MAX_TOTAL_BYTES) {
    // Answers handed out earlier keep their bytes alive through their shared pointers. One file of
    // at most 64 KiB then fits.
    entries_.clear();
    total_bytes_ = 0;
  }
  entries_.emplace(path, Entry{info, bytes});
  total_bytes_ += bytes->size();
  return bytes;
}

}  // namespace stimmwaage::tray
