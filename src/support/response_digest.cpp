/*
 * Names the digest file that lies beside a stored page and reads the digest back, treating
 * whatever is missing or malformed as no digest.
 */
#include "support/response_digest.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace stimmwaage::support {

namespace fs = std::filesystem;

fs::path response_digest_file(const fs::path& stored_copy) {
  fs::path file = stored_copy;
  // Appends to the full name instead of replacing the extension: page.html becomes
  // page.html.sha256.
  file += ".sha256";
  return file;
}

std::optional<std::string> recorded_response_digest(const fs::path& stored_copy) {
  std::error_code error;
  if (!fs::is_regular_file(stored_copy, error)) return std::nullopt;
  std::ifstream in(response_digest_file(stored_copy), std::ios::binary);
  if (!in) return std::nullopt;
  std::string digest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size must be exact, so even a trailing newline makes the record invalid.
  const bool well_formed = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  if (!well_formed) return std::nullopt;
  return digest;
}

}  // namespace stimmwaage::support
