#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

inline constexpr const char* LAST_STATUS_BASELINE = "baseline";

// Builds the page manifest afresh from the poll database and the catalogue, keeping the state
// (switch, digest, times, status) of pages it already knew by address; writes and returns it.
// Throws MissingDatabaseError when there is no poll database.
support::Json create_manifest(const RuntimePaths& paths);

// The same without writing it: the page state is carried over from `previous` (a manifest
// object) instead of the stored manifest.
support::Json build_manifest(const RuntimePaths& paths, const support::Json& previous);

// The manifest as stored; no value when it is missing, unreadable as JSON or an empty object.
std::optional<support::Json> read_manifest(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
