#include "cache/publish/release_sync.hpp"

#include "cache/publish/tree_copy.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

std::filesystem::path sync_release_website(const RuntimePaths& paths) {
  if (!std::filesystem::exists(paths.RELEASE_WEBSITE_DIR)) return paths.SITE_DIR;
  copy_tree_contents(paths.SITE_DIR, paths.RELEASE_WEBSITE_DIR, false);
  return paths.RELEASE_WEBSITE_DIR;
}

std::filesystem::path publish_source_folder(const RuntimePaths& paths) {
  std::error_code unknown;  // a folder that cannot be looked at is taken as missing
  return std::filesystem::exists(paths.RELEASE_WEBSITE_DIR, unknown) ? paths.RELEASE_WEBSITE_DIR : paths.SITE_DIR;
}

bool mirrors_by_default(const RuntimePaths& paths) {
  return settings().MIRROR.value_or(std::filesystem::exists(paths.RELEASE_WEBSITE_DIR));
}

}  // namespace stimmwaage::cache
