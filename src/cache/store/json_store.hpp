#pragma once

#include <filesystem>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The parsed contents of a UTF-8 JSON file, or the fallback, unchanged, when the file does
// not exist or its text is not valid JSON (an empty file, "{", a leading byte-order mark).
// A file that cannot be read (a folder, no permission) or whose bytes are not valid UTF-8
// throws: those are faults the caller must see, not a store that was never written.
support::Json read_json(const std::filesystem::path& path, const support::Json& fallback);

// Replaces the file with the value's indented JSON text, creating parent folders; a reader
// on another thread sees the old or the new contents, never a half-written file.
void write_json(const std::filesystem::path& path, const support::Json& value);

}  // namespace stimmwaage::cache
