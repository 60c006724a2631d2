#pragma once

#include <cstdint>
#include <filesystem>


namespace stimmwaage::cache {

// What a tree copy did.
struct TreeCopy {
  std::filesystem::path source;
  std::filesystem::path target;
  std::int64_t files = 0;  // files (and links) copied
  std::uintmax_t bytes = 0;
  std::int64_t removed = 0;  // entries a mirror removed from the target
  bool mirror = false;

  bool operator==(const TreeCopy&) const = default;
};

// Copies every file below the source onto the same relative path below the target, with its
// access and modification times and its read-only attribute; every file is copied every time.
// Links are copied as links and never followed, so nothing outside the source is read. With
// mirror, whatever below the target the source does not hold is removed afterwards, deepest
// first: files always (a file that cannot be deleted ends the copy with that error), folders
// only once empty. Returns what it copied and removed. Throws WebsiteSourceMissing when the source is no folder and PublishRefused when
// one folder lies inside the other.
TreeCopy copy_tree_contents(const std::filesystem::path& source, const std::filesystem::path& target,
                                 bool mirror = false);

}  // namespace stimmwaage::cache
