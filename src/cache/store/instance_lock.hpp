#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// One program at a time on a root: a lock on ROOT/cache/instance.lock, held while the
// object lives. The operating system drops the lock when its holder dies, so a killed
// program's lock is simply taken over; the file keeps the holder's process id for the
// message of the one that has to wait.
class InstanceLock {
 public:
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // The lock when it is free; no value when another process holds it. Throws when the file
  // cannot be opened.
  static std::optional<InstanceLock> try_acquire(const RuntimePaths& paths);
  // Tries again until the time is up.
  static std::optional<InstanceLock> acquire_within(const RuntimePaths& paths, std::chrono::milliseconds patience);

 private:
  explicit InstanceLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

std::filesystem::path instance_lock_file(const RuntimePaths& paths);

// The process id that the holder wrote into the lock file, "?" when it cannot be read.
std::string instance_holder(const RuntimePaths& paths);

// "ROOT wird bereits von Prozess PID benutzt"
std::string root_in_use_message(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
