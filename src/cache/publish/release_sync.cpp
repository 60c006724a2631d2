#include "cache/publish/release_sync.hpp"

#include "cache/publish/tree_copy.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

std::filesystem::path sync_release_website(const RuntimePaths& paths) {
  if (!std::filesystem::exists(paths.release_website_dir)) return paths.site_dir;
  copy_tree_contents(paths.site_dir, paths.release_website_dir, false);
  return paths.release_website_dir;
}

bool mirrors_by_default(const RuntimePaths& paths) {
  return settings().mirror.value_or(std::filesystem::exists(paths.release_website_dir));
}

}  // namespace stimmwaage::cache
