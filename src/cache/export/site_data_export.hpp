#pragma once

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// Rebuilds the site's fourteen data files and "data_bundle.js" from the poll database, the
// official results, the monitor's stores and the shipped rule files. Without a poll database
// nothing is written. Every file is replaced atomically; the bundle last.
void export_site_data(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
