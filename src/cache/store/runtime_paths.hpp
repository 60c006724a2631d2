#pragma once

#include <filesystem>

namespace stimmwaage::cache {

// Every fixed path of the runtime folders, joined onto one application folder.
struct RuntimePaths {
  std::filesystem::path root;
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
  std::filesystem::path site_dir;
  std::filesystem::path site_data_dir;
  std::filesystem::path release_website_dir;
  std::filesystem::path database_path;
  std::filesystem::path manifest_path;
  std::filesystem::path change_log_path;
  std::filesystem::path publish_log_path;
  std::filesystem::path status_path;
  std::filesystem::path snapshot_path;
  std::filesystem::path threshold_rules_path;
  std::filesystem::path coalition_rules_path;
  std::filesystem::path official_results_dir;  // the cached official result pages
  // Where the shipped "data" and "site" folders come from on the first run; root itself when
  // not given, so that nothing is copied.
  std::filesystem::path resources_dir;
};

RuntimePaths runtime_paths_for(const std::filesystem::path& root);
RuntimePaths runtime_paths_for(const std::filesystem::path& root, const std::filesystem::path& resources);

// Where a build of the program expects its folders; the process-wide one comes from the
// build settings, tests make their own.
struct InstallLayout {
  std::filesystem::path install_bin_dir;   // the prefix's "bin"
  std::filesystem::path install_data_dir;  // the prefix's share folder for the program
  // The build tree's resource folder: the source tree's "data" and "site" with the starting
  // poll database that the build produced.
  std::filesystem::path build_resources_dir;
  std::filesystem::path user_data_dir;     // the user's own data folder for the program
};

// root, where everything the program writes lives: the folder of the running executable,
// which covers a portable install and a run from the build tree. An executable installed under
// a system prefix (its folder is the install prefix's "bin", or it lies under /usr or /opt)
// cannot write beside itself, so there root is the user's data folder instead
// ($XDG_DATA_HOME or ~/.local/share, then "StimmwaageMonitor"; %LOCALAPPDATA% on Windows).
std::filesystem::path app_dir_for(const std::filesystem::path& executable_dir, const InstallLayout& layout);

// resources_dir, where the shipped "data" and "site" folders are read from: the executable's own
// folder when it holds both (a portable install, so resources_dir equals root and nothing is
// copied); the install's share folder when installed under a prefix; otherwise (a run from
// the build tree) the build's resource folder, so the source tree is never written to.
std::filesystem::path resource_dir_for(const std::filesystem::path& executable_dir,
                                       const InstallLayout& layout);

// The running executable's file, and its folder, resolved.
std::filesystem::path executable_path();
std::filesystem::path executable_dir();
InstallLayout build_install_layout();

std::filesystem::path app_dir();
std::filesystem::path resource_dir();

// The paths of this process: app_dir() with resource_dir(). A program computes them once at
// its start and hands them on; nothing below its main looks them up.
RuntimePaths process_runtime_paths();

}  // namespace stimmwaage::cache
