#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::cache {

// Small text steps that the official result cells, labels and numbers share.

// Every run of Unicode white space (the no-break space included) replaced by one blank.
std::string collapse_white_space_runs(std::string_view text);

// The text without any Unicode white space.
std::string remove_white_space(std::string_view text);

// The text without soft hyphens (U+00AD), which the pages put into long party names.
std::string without_soft_hyphens(std::string_view text);

}  // namespace stimmwaage::cache
