#pragma once

#include <filesystem>

namespace stimmwaage::support {

// Makes the folder the process's working directory for the life of the object and restores
// the previous one however the scope is left. The working directory belongs to the whole
// process, so no other thread may rely on it meanwhile.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& folder);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace stimmwaage::support
