#pragma once

#include <string>

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// A compact picture of the poll database: every observation with values under a key that
// survives the renumbering of observations between scrape runs, with a digest of its
// contents, and the latest named coalition per scope. Built from the database; the caller
// writes it.
support::Json build_dataset_snapshot(const RuntimePaths& paths);

// The digest over the record's eleven descriptive members and its values, taken from the
// sorted-key one-line JSON text, so that it does not depend on member order.
std::string snapshot_record_signature(const support::Json& record);

}  // namespace stimmwaage::cache
