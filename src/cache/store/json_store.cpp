#include "cache/store/json_store.hpp"

#include <stdexcept>
#include <system_error>

#include "support/atomic_file.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

support::Json read_json(const fs::path& path, const support::Json& fallback) {
  const fs::file_status status = fs::status(path);
  if (!fs::exists(status)) return fallback;
  // Some platforms let a folder be opened as a stream that then reads as empty text, which
  // would pass for "not JSON" and hide the fault.
  if (fs::is_directory(status)) {
    throw fs::filesystem_error("cannot read JSON file", path,
                               std::make_error_code(std::errc::is_a_directory));
  }
  const std::string bytes = support::read_file(path);
  if (const auto at = support::first_invalid_utf8(bytes)) {
    throw std::runtime_error(support::invalid_utf8_file_text(path.string(), *at));
  }
  auto parsed = support::parse_json(bytes);
  return parsed ? std::move(*parsed) : fallback;
}

void write_json(const fs::path& path, const support::Json& value) {
  support::write_file_atomically(path, support::json_indented(value));
}

}  // namespace stimmwaage::cache
