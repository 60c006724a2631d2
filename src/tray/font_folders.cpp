/*
 * Lists the platform's font folders and searches them for a file by name. The order of the list
 * decides which copy is found when several folders hold the same name.
 */
#include "tray/font_folders.hpp"

#include <string>
#include <system_error>

#include "cache/store/settings.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

// A relative path counts as unset, so the search never depends on the working directory.
std::optional<fs::path> environment_folder(std::string_view name) {
  const auto value = cache::non_empty_variable(cache::process_environment, name);
  if (!value || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

}  // namespace

std::vector<fs::path> system_font_folders() {
  std::vector<fs::path> folders;
#ifdef _WIN32
  folders.push_back(environment_folder("WINDIR").value_or(fs::path("C:\\Windows")) / "Fonts");
  if (const auto local = environment_folder("LOCALAPPDATA")) {
    folders.push_back(*local / "Microsoft" / "Windows" / "Fonts");
  }
#else
  const auto home = environment_folder("HOME");
  // XDG_DATA_HOME takes the place of ~/.local/share; the two are not both searched.
  if (const auto data = environment_folder("XDG_DATA_HOME")) {
    folders.push_back(*data / "fonts");
  } else if (home) {
    folders.push_back(*home / ".local" / "share" / "fonts");
  }
  if (home) folders.push_back(*home / ".fonts");
  folders.emplace_back("/usr/local/share/fonts");
  folders.emplace_back("/usr/share/fonts");
#endif
  return folders;
}

std::optional<fs::path> find_font_file(std::string_view file_name, const std::vector<fs::path>& folders) {
  for (const auto& folder : folders) {
    std::error_code error;
    // Looks directly in the folder first, which spares the walk through its subfolders when the
    // file lies at the top.
    if (fs::is_regular_file(folder / file_name, error)) return folder / file_name;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    // A folder that is missing or fails during the walk sets the error, which ends this folder
    // only; the search goes on with the next one.
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
      if (walk->path().filename() == file_name && walk->is_regular_file(error)) return walk->path();
    }
  }
  return std::nullopt;
}

}  // namespace stimmwaage::tray
