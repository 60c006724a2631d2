#include "cache/publish/release_sync.hpp"

#include "cache/publish/tree_copy.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

std::filesystem::path sync_release_website(const RuntimePaths& paths) {
  if (!std::filesystem::exists(paths.RELEASE_WEBSITE_DIR)) return paths.SITE_DIR;
  copy_tree_contents(paths.SITE_DIR, paths.RELEASE_WEBSITE_DIR, false);
  return paths.RELEASE_WEBSITE_DIR;
}

bool mirrors_by_default(const RuntimePaths& paths) {
  return settings().MIRROR.value_or(std::filesystem::exists(paths.RELEASE_WEBSITE_DIR));
}

}  // namespace stimmwaage::cache
