/*
 * Finds the folder the program writes to and the one its shipped files come from, then joins the
 * fixed names onto the first. app_dir and resource_dir each look up the running executable and
 * build an InstallLayout, and app_dir_for and resource_dir_for choose from the two. The same
 * installed_under_prefix test steers that choice and the filling of user_data_dir, so the three
 * must keep agreeing. Paths are only computed here; no folder is created.
 */
#include "cache/store/runtime_paths.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

RuntimePaths runtime_paths_for(const fs::path& root) {
  RuntimePaths p;
  p.root = root;
  p.data_dir = root / "data";
  p.cache_dir = root / "cache";
  p.site_dir = root / "site";
  p.site_data_dir = p.site_dir / "data";
  p.release_website_dir = root / "release" / "website";
  p.database_path = p.data_dir / "stimmwaage.sqlite";
  p.manifest_path = p.cache_dir / "page_manifest.json";
  p.change_log_path = p.cache_dir / "change_log.json";
  p.publish_log_path = p.cache_dir / "publish_log.json";
  p.status_path = p.cache_dir / "status.json";
  p.snapshot_path = p.cache_dir / "dataset_snapshot.json";
  p.threshold_rules_path = p.data_dir / "threshold_rules.json";
  p.coalition_rules_path = p.data_dir / "coalition_rules.json";
  p.official_results_dir = p.cache_dir / "official_results";
  p.resources_dir = root;
  return p;
}

RuntimePaths runtime_paths_for(const fs::path& root, const fs::path& resources) {
  RuntimePaths p = runtime_paths_for(root);
  p.resources_dir = resources;
  return p;
}

namespace {

// Follows links and accepts a path whose last parts do not exist. When the file system reports an
// error, the path is only tidied as text, so a comparison still gets an answer.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

bool lies_under(const fs::path& path, const fs::path& folder) {
  const fs::path inner = path.lexically_normal();
  const fs::path outer = folder.lexically_normal();
  // Compares whole path elements, not characters: "/usr/bin" lies under "/usr" because the outer
  // path runs out first, while "/usrlocal" differs at the second element. A folder lies under
  // itself.
  auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  // A trailing separator leaves an empty last element; it does not count.
  return mismatch.first == outer.end() || (std::next(mismatch.first) == outer.end() && mismatch.first->empty());
}

bool installed_under_prefix(const fs::path& executable_dir, const InstallLayout& layout) {
  // The layout's folder is tested first, so a prefix outside the fixed folders below counts as
  // installed too. Both sides are resolved, since a link in either would make equal folders look
  // different.
  if (!layout.install_bin_dir.empty() && resolved(executable_dir) == resolved(layout.install_bin_dir)) {
    return true;
  }
#ifdef _WIN32
  return false;
#else
  return lies_under(executable_dir, "/usr") || lies_under(executable_dir, "/opt");
#endif
}

std::optional<std::string> environment_path(std::string_view name) {
  return non_empty_variable(process_environment, name);
}

fs::path user_data_dir() {
#ifdef _WIN32
  const auto base = environment_path("LOCALAPPDATA");
  if (!base) throw std::runtime_error("LOCALAPPDATA is not set");
  return fs::path(*base) / std::string(APP_NAME);
#else
  // Only an absolute XDG_DATA_HOME counts, as the XDG rules say.
  if (const auto xdg = environment_path("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / std::string(APP_NAME);
  }
  const auto home = environment_path("HOME");
  if (!home) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
  return fs::path(*home) / ".local" / "share" / std::string(APP_NAME);
#endif
}

}  // namespace

fs::path app_dir_for(const fs::path& executable_dir, const InstallLayout& layout) {
  // user_data_dir is filled by build_install_layout under this same condition; a layout made by
  // hand must supply it for an installed executable.
  if (installed_under_prefix(executable_dir, layout)) return layout.user_data_dir;
  return executable_dir;
}

fs::path resource_dir_for(const fs::path& executable_dir, const InstallLayout& layout) {
  // Comes before the prefix test: a program under /opt with both folders beside it reads them
  // there, although its root is still the user's data folder.
  if (fs::is_directory(executable_dir / "data") && fs::is_directory(executable_dir / "site")) {
    return executable_dir;
  }
  if (installed_under_prefix(executable_dir, layout)) return layout.install_data_dir;
  return layout.build_resources_dir;
}

fs::path executable_path() {
#ifdef _WIN32
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                           "GetModuleFileNameW");
    // A result as long as the buffer means the path was cut off, so only a shorter one is
    // accepted; otherwise the buffer doubles and the call is repeated.
    if (size < buffer.size()) return fs::path(std::wstring(buffer.data(), size));
    buffer.resize(buffer.size() * 2);
  }
#else
  return fs::canonical("/proc/self/exe");
#endif
}

fs::path executable_dir() { return resolved(executable_path().parent_path()); }

InstallLayout build_install_layout() {
  InstallLayout layout;
  layout.install_bin_dir = fs::path(STIMMWAAGE_INSTALL_PREFIX) / "bin";
  layout.install_data_dir = fs::path(STIMMWAAGE_INSTALL_DATADIR);
  layout.build_resources_dir = fs::path(STIMMWAAGE_BUILD_RESOURCES_DIR);
  // Only asked for when it is needed: a portable run must not fail for want of HOME.
  if (installed_under_prefix(executable_dir(), layout)) layout.user_data_dir = user_data_dir();
  return layout;
}

fs::path app_dir() { return app_dir_for(executable_dir(), build_install_layout()); }

fs::path resource_dir() { return resource_dir_for(executable_dir(), build_install_layout()); }

RuntimePaths process_runtime_paths() { return runtime_paths_for(app_dir(), resource_dir()); }

}  // namespace stimmwaage::cache
