// Request targets and Range headers as a hostile client sends them: a target never leads
// above the site folder, the address rebuilt from it names the same place, and a range always
// lies inside the file.
#include <cstdlib>
#include <string>

#include "fuzz_input.hpp"
#include "tray/static_file_handler.hpp"
#include "tray/request_path.hpp"

namespace {

bool is_plain_segment(const std::string& segment) {
  return !segment.empty() && segment != "." && segment != ".." && segment.find_first_of("/\\") == std::string::npos &&
         segment.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stimmwaage::tray;
  stimmwaage::fuzz::FuzzInput input(data, size);
  const auto range = input.line();
  const auto target = input.rest();
  if (const auto path = site_path_from_target(target)) {
    for (const auto& segment : path->segments) {
      if (!is_plain_segment(segment)) std::abort();
    }
    const auto rebuilt = target_from_site_path(*path);
    const auto again = site_path_from_target(rebuilt);
    if (!again || again->segments != path->segments || again->trailing_slash != (path->trailing_slash || path->segments.empty())) {
      std::abort();
    }
  }
  for (const std::uint64_t file_size : {0ull, 1ull, 4096ull, 1ull << 40}) {
    if (const auto piece = single_range(range, file_size)) {
      if (piece->second == 0 || piece->first >= file_size || piece->second > file_size - piece->first) std::abort();
    }
  }
  return 0;
}
