#include "support/working_directory.hpp"

#include <system_error>

namespace stimmwaage::support {

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  // A destructor must not throw; a previous folder that vanished meanwhile cannot be restored.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace stimmwaage::support
