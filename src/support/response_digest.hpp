#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace stimmwaage::support {

// A stored copy of a page may hold its text decoded rather than the bytes the site served.
// Beside such a copy lies a small file with the SHA-256 of the served bytes, so that the
// first comparison with a fresh answer compares like with like.
std::filesystem::path response_digest_file(const std::filesystem::path& stored_copy);

// The served bytes' digest recorded beside the copy; no value when there is none, it is not
// 64 lower-case hexadecimal characters, or the copy itself is missing.
std::optional<std::string> recorded_response_digest(const std::filesystem::path& stored_copy);

}  // namespace stimmwaage::support
