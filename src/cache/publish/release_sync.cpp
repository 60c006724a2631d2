/*
 * Decides between release folder and site folder as the source of a publication, and derives the
 * default mirror choice from the same test.
 */
#include "cache/publish/release_sync.hpp"

#include "cache/publish/tree_copy.hpp"

namespace stimmwaage::cache {

std::filesystem::path sync_release_website(const RuntimePaths& paths) {
  if (!std::filesystem::exists(paths.release_website_dir)) return paths.site_dir;
  copy_tree_contents(paths.site_dir, paths.release_website_dir, false);
  return paths.release_website_dir;
}

std::filesystem::path publish_source_folder(const RuntimePaths& paths) {
  std::error_code unknown;  // a folder that cannot be looked at is taken as missing
  return std::filesystem::exists(paths.release_website_dir, unknown) ? paths.release_website_dir : paths.site_dir;
}

bool mirrors_by_default(const RuntimePaths& paths, const Settings& settings) {
  // The argument of value_or is evaluated even when the setting has a value, so a failing exists
  // can throw here regardless.
  return settings.mirror.value_or(std::filesystem::exists(paths.release_website_dir));
}

}  // namespace stimmwaage::cache
