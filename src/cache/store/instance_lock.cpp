/*
 * Keeps a second instance off the same root by an exclusive lock on a file in the cache folder.
 * open_locked opens, locks and writes the process id, and InstanceLock owns the handle until it is
 * destroyed or moved from. The file stays in place after release; the lock counts, not the file's
 * existence. instance_holder reads the id back for the message shown when the root is in use.
 */
#include "cache/store/instance_lock.hpp"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "support/atomic_file.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

// Marks both a lock held elsewhere and an InstanceLock that owns nothing; a valid POSIX descriptor
// is never negative.
constexpr std::intptr_t NO_HANDLE = -1;

#ifdef _WIN32
std::intptr_t open_locked(const fs::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "cannot open " + file.string());
  }
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    CloseHandle(handle);
    return NO_HANDLE;
  }
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  // Cut to length zero before writing, or a shorter id would leave the tail of a longer one behind
  // it.
  SetEndOfFile(handle);
  DWORD written = 0;
  WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  return reinterpret_cast<std::intptr_t>(handle);
}

void release(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }
#else
std::intptr_t open_locked(const fs::path& file) {
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold the
  // lock beyond this process's end.
  const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return NO_HANDLE;
  }
  // Written only while the lock is held, so a reader sees the holder's id or an empty file.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // A failure here is ignored, because the lock already holds and only the id for the message is
  // lost.
  if (::ftruncate(descriptor, 0) == 0) {
    [[maybe_unused]] const auto written = ::pwrite(descriptor, pid.data(), pid.size(), 0);
  }
  return descriptor;
}

// Closing the descriptor also gives up the flock, so no separate unlock is needed.
void release(std::intptr_t handle) { ::close(static_cast<int>(handle)); }
#endif

}  // namespace

fs::path instance_lock_file(const RuntimePaths& paths) { return paths.cache_dir / "instance.lock"; }

// The moved-from object gives up its handle, so that only one destructor releases it.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : handle_(other.handle_) { other.handle_ = NO_HANDLE; }

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != NO_HANDLE) release(handle_);
    handle_ = other.handle_;
    other.handle_ = NO_HANDLE;
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (handle_ != NO_HANDLE) release(handle_);
}

std::optional<InstanceLock> InstanceLock::try_acquire(const RuntimePaths& paths) {
  // Opening can create the file but not its folder.
  fs::create_directories(paths.cache_dir);
  const std::intptr_t handle = open_locked(instance_lock_file(paths));
  if (handle == NO_HANDLE) return std::nullopt;
  return InstanceLock(handle);
}

std::optional<InstanceLock> InstanceLock::acquire_within(const RuntimePaths& paths,
                                                         std::chrono::milliseconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (auto lock = try_acquire(paths)) return lock;
    // Tested after each attempt, so even zero patience gets one try. With 250 ms the tries come at
    // about 0, 100, 200 and 300 ms, and the last one gives up.
    if (std::chrono::steady_clock::now() >= give_up) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string instance_holder(const RuntimePaths& paths) {
  try {
    std::string text = support::read_file(instance_lock_file(paths));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Only pure digits are accepted: "4711" plus a line break gives "4711", while an empty file or
    // other text falls through to "?".
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return text;
  } catch (const std::exception&) {
    // Unreadable: the message says so.
  }
  return "?";
}

std::string root_in_use_message(const RuntimePaths& paths) {
  return fmt::format("{} wird bereits von Prozess {} benutzt", paths.root.string(), instance_holder(paths));
}

}  // namespace stimmwaage::cache
