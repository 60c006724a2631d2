#pragma once

#include <filesystem>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// Copies every file below the source onto the same relative path below the target, with its
// access and modification times and its read-only attribute; every file is copied every time.
// Links are copied as links and never followed, so nothing outside the source is read. With
// mirror, whatever below the target the source does not hold is removed afterwards, deepest
// first: files always (a file that cannot be deleted ends the copy with that error), folders
// only once empty. Returns the copy result record (source, target, files, bytes, removed,
// mirror). Throws WebsiteSourceMissing when the source is no folder and PublishRefused when
// one folder lies inside the other.
support::Json copy_tree_contents(const std::filesystem::path& source, const std::filesystem::path& target,
                                 bool mirror = false);

}  // namespace stimmwaage::cache
