#include "cache/publish/tree_copy.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "cache/publish/publish_errors.hpp"
#include "cache/publish/publish_texts.hpp"
#include "cache/publish/target_safety.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

struct CopyCounts {
  std::set<fs::path> source_entries;  // relative to the source
  std::int64_t files = 0;
  std::uintmax_t bytes = 0;
};

// The link itself, with its own text: a link that points out of the source stays a link on
// the target and its destination is never read. A file or link in its place is replaced.
void copy_link(const fs::path& from, const fs::path& to) {
  const fs::path destination = fs::read_symlink(from);
  const fs::file_status existing = fs::symlink_status(to);
  if (fs::exists(existing) && !fs::is_directory(existing)) fs::remove(to);
  fs::create_symlink(destination, to);
}

CopyCounts copy_entries(const fs::path& source, const fs::path& target) {
  CopyCounts counts;
  // Without following folder links: a linked folder is copied as a link, not walked.
  for (auto walk = fs::recursive_directory_iterator(source); walk != fs::recursive_directory_iterator(); ++walk) {
    const fs::directory_entry& entry = *walk;
    // A file being written (or left by a killed writer) is never published.
    if (support::is_temporary_name(entry.path().filename().string())) {
      if (entry.is_directory()) walk.disable_recursion_pending();
      continue;
    }
    const fs::path relative = entry.path().lexically_relative(source);
    counts.source_entries.insert(relative);
    const fs::path to = target / relative;
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status)) {
      fs::create_directories(to);
      continue;
    }
    fs::create_directories(to.parent_path());
    if (fs::is_symlink(status)) {
      copy_link(entry.path(), to);
    } else {
      counts.bytes += support::copy_file_atomically(entry.path(), to);
    }
    ++counts.files;
  }
  return counts;
}

std::size_t depth(const fs::path& relative) {
  return static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
}

// Deepest first, so that a folder only the target has is emptied before its own turn.
std::int64_t remove_surplus(const fs::path& target, const std::set<fs::path>& source_entries) {
  std::vector<fs::path> listing;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target)) {
    listing.push_back(entry.path().lexically_relative(target));
  }
  std::stable_sort(listing.begin(), listing.end(),
                   [](const fs::path& a, const fs::path& b) { return depth(a) > depth(b); });
  std::int64_t removed = 0;
  for (const fs::path& relative : listing) {
    if (source_entries.contains(relative)) continue;
    const fs::path path = target / relative;
    if (fs::is_directory(fs::symlink_status(path))) {
      // A surplus folder that cannot be removed is left in place, uncounted.
      std::error_code not_empty;
      if (fs::remove(path, not_empty)) ++removed;
    } else if (fs::remove(path)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace

TreeCopy copy_tree_contents(const fs::path& source, const fs::path& target, bool mirror) {
  if (!fs::is_directory(source)) throw WebsiteSourceMissing(fmt::format(SOURCE_MISSING, source.string()));
  if (auto reason = overlap_refusal(source, target)) throw PublishRefused(*reason);
  fs::create_directories(target);
  // What a killed publication left half-copied in the target.
  support::remove_stale_temporary_files(target);
  const CopyCounts counts = copy_entries(source, target);
  const std::int64_t removed = mirror ? remove_surplus(target, counts.source_entries) : 0;
  return TreeCopy{source, target, counts.files, counts.bytes, removed, mirror};
}

}  // namespace stimmwaage::cache
