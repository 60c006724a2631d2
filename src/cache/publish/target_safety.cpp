/*
 * Decides whether a folder may serve as publish target and words the reason if not. Paths are
 * resolved first and then compared component by component, while the messages show them as the
 * caller gave them. publish_target_refusal tests the target on its own before handing over to
 * overlap_refusal, which the tree copy also calls directly.
 */
#include "cache/publish/target_safety.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "cache/publish/publish_errors.hpp"
#include "cache/publish/publish_texts.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

// Absolute, with links and "." and ".." resolved as far as the path exists, without a
// trailing separator, so that two spellings of one folder compare equal.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(fs::absolute(path), error);
  // If resolving fails, the path is only tidied as text, so links in it stay unresolved.
  if (error) result = fs::absolute(path).lexically_normal();
  // "/srv/site/" has an empty last component and becomes "/srv/site"; a bare root has no relative
  // part and stays as it is.
  if (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
  return result;
}

// Whether the path is the folder itself or lies below it; both already resolved.
bool is_within(const fs::path& path, const fs::path& folder) {
  // Whole components are compared: "/a/b/c" lies within "/a/b", but "/a/bc" does not, since "bc"
  // differs from "b".
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

}  // namespace

std::optional<fs::path> home_folder() {
#ifdef _WIN32
  const auto home = non_empty_variable(process_environment, "USERPROFILE");
#else
  const auto home = non_empty_variable(process_environment, "HOME");
#endif
  if (!home) return std::nullopt;
  return fs::path(*home);
}

std::optional<std::string> overlap_refusal(const fs::path& source, const fs::path& target) {
  const fs::path from = resolved(source);
  const fs::path to = resolved(target);
  // Equal folders satisfy both tests and are reported by this first one.
  if (is_within(to, from)) return fmt::format(REFUSED_INSIDE_SOURCE, target.string(), source.string());
  if (is_within(from, to)) return fmt::format(REFUSED_CONTAINS_SOURCE, target.string(), source.string());
  return std::nullopt;
}

std::optional<std::string> publish_target_refusal(const RuntimePaths& paths, const std::optional<fs::path>& source,
                                                  const fs::path& target, const std::optional<fs::path>& home) {
  if (target.empty()) return std::string(REFUSED_NO_TARGET);
  const fs::path to = resolved(target);
  if (to == to.root_path()) return fmt::format(REFUSED_FILESYSTEM_ROOT, target.string());
  // Asks whether home lies within the target, which catches home and its parents but lets a folder
  // below home pass.
  if (home && is_within(resolved(*home), to)) return fmt::format(REFUSED_HOME, target.string());
  if (is_within(resolved(paths.root), to)) return fmt::format(REFUSED_APPLICATION, target.string());
  for (const fs::path& own : {paths.data_dir, paths.cache_dir}) {
    // Here the order is reversed: the target must not lie within the program's own folders.
    if (is_within(to, resolved(own))) return fmt::format(REFUSED_PROGRAM_FOLDER, target.string());
  }
  if (!source) return std::nullopt;
  return overlap_refusal(*source, target);
}

void refuse_unsafe_publish_target(const RuntimePaths& paths, const fs::path& source, const fs::path& target) {
  if (auto reason = publish_target_refusal(paths, source, target)) throw PublishRefused(*reason);
}

}  // namespace stimmwaage::cache
