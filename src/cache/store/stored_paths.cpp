#include "cache/store/stored_paths.hpp"

#include <optional>
#include <vector>

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

// The path relative to the folder, or nothing when it does not lie below it.
std::optional<fs::path> below(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  if (relative.empty() || *relative.begin() == ".." || relative == ".") return std::nullopt;
  return relative;
}

}  // namespace

std::string stored_path(const RuntimePaths& paths, const fs::path& path) {
  if (!path.is_absolute()) return path.lexically_normal().generic_string();
  const std::optional<fs::path> relative = below(path, paths.root);
  return relative ? relative->generic_string() : path.string();
}

fs::path resolve_stored_path(const RuntimePaths& paths, std::string_view stored) {
  const fs::path path = fs::path(std::string(stored)).lexically_normal();
  if (!path.is_absolute()) {
    const fs::path joined = (paths.root / path).lexically_normal();
    // A relative path that climbs out of ROOT is taken like an outside one.
    if (below(joined, paths.root)) return joined;
    return paths.cache_dir / path.filename();
  }
  if (below(path, paths.root)) return path;
  const std::vector<fs::path> parts(path.begin(), path.end());
  for (std::size_t i = parts.size(); i-- > 1;) {
    if (i + 1 < parts.size() && (parts[i] == "cache" || parts[i] == "data")) {
      fs::path inside = paths.root / parts[i];
      for (std::size_t j = i + 1; j < parts.size(); ++j) inside /= parts[j];
      return inside;
    }
  }
  return paths.cache_dir / path.filename();
}

}  // namespace stimmwaage::cache
