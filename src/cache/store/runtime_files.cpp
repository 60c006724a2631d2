#include "cache/store/runtime_files.hpp"

#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "support/atomic_file.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

bool same_path(const fs::path& a, const fs::path& b) {
  return fs::weakly_canonical(a) == fs::weakly_canonical(b);
}

// fs::copy does not keep modification times, so every copied file (and folder, once its
// contents are in) gets its source's time set explicitly.
void copy_tree_keeping_times(const fs::path& source, const fs::path& target) {
  fs::create_directory(target);
  std::vector<std::pair<fs::path, fs::path>> folders{{source, target}};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    const fs::path to = target / entry.path().lexically_relative(source);
    if (entry.is_directory()) {
      fs::create_directory(to);
      folders.emplace_back(entry.path(), to);
    } else if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), to);
      fs::last_write_time(to, entry.last_write_time());
    }
  }
  for (const auto& [from, to] : folders) fs::last_write_time(to, fs::last_write_time(from));
}

// The tree is assembled under a side name and renamed into place at the end: a copy that
// fails half-way must not leave a partial folder that later runs would take as complete.
void copy_shipped_folder(const fs::path& source, const fs::path& target) {
  if (fs::exists(fs::symlink_status(target))) return;
  if (!fs::is_directory(source) || same_path(source, target)) return;
  const fs::path partial = support::temporary_path_for(target);
  try {
    copy_tree_keeping_times(source, partial);
    fs::rename(partial, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw;
  }
}

}  // namespace

void ensure_runtime_files(const RuntimePaths& paths, const fs::path& resources) {
  // ROOT may be the user's data folder of an installed program, absent on the first run.
  fs::create_directories(paths.root);
  for (const std::string_view name : {"data", "site"}) {
    copy_shipped_folder(resources / name, paths.root / name);
  }
  fs::create_directory(paths.cache_dir);
  fs::create_directories(paths.site_data_dir);
}

void ensure_runtime_files(const RuntimePaths& paths) { ensure_runtime_files(paths, paths.resources_dir); }

}  // namespace stimmwaage::cache
