#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// SHA-256 as 64 lower-case hexadecimal characters.
std::string sha256_bytes(std::string_view bytes);

// No value when the path does not exist; the file is read in chunks of 1 MiB.
std::optional<std::string> sha256_file(const std::filesystem::path& path);

// Frees what the digest library keeps for the calling thread (its error queue). A thread that
// can still be ending while the program exits calls it last: once the library's exit cleanup
// has run, that thread's state would no longer be freed when it ends.
void release_digest_thread_state();

}  // namespace stimmwaage::support
