#pragma once

#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

// Rebuilds the site's fourteen data files and "data_bundle.js" from the poll database, the
// stored official results, the monitor's stores and the shipped rule files; it never opens a
// connection (refresh_official_results is the step that reads the official pages). The
// settings give the polling site's address, the check interval and the public site's address
// that the files name. Without a poll database nothing is written. Every file is replaced
// atomically; the bundle last.
void export_site_data(const RuntimePaths& paths, const Settings& settings);

}  // namespace stimmwaage::cache
