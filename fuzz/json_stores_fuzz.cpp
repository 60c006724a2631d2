// Store files as anything may have left them: the readers of the page manifest, the change
// log and the publish log, and the snapshot diff, never fail on a file of the wrong shape.
// A file that is not UTF-8 text or nests too deep is a fault they report
// (std::runtime_error); a JSON type error reaching the caller would be a crash of the check.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cache/monitor/change_log.hpp"
#include "cache/monitor/dataset_diff.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/store/runtime_paths.hpp"
#include "fuzz_input.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stimmwaage;

// One runtime folder for the whole run, removed at exit.
const cache::RuntimePaths& scratch_paths() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "stimmwaage-fuzz-stores.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::error_code ignored; fs::remove_all(root, ignored); });
    return fs::path(pattern);
  }();
  static const cache::RuntimePaths paths = cache::runtime_paths_for(root);
  return paths;
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void read_store(fuzz::FuzzInput& input) {
  const auto& paths = scratch_paths();
  switch (input.choose(4)) {
    case 0:
      write_file(paths.manifest_path, input.rest());
      (void)cache::read_manifest(paths);
      break;
    case 1:
      write_file(paths.change_log_path, input.rest());
      cache::append_change_log(paths, {cache::baseline_entry("2026-01-01T00:00:00Z", 1)});
      break;
    case 2:
      write_file(paths.publish_log_path, input.rest());
      (void)cache::read_publish_log(paths);
      (void)cache::latest_publish_entry(paths);
      break;
    default: {
      const auto old_text = input.line();
      const auto old_snapshot = support::parse_json(old_text);
      const auto new_snapshot = support::parse_json(input.rest());
      if (old_snapshot && new_snapshot) {
        (void)cache::diff_dataset_snapshots(*old_snapshot, *new_snapshot, "2026-01-01T00:00:00Z");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  try {
    read_store(input);
  } catch (const support::Json::exception&) {
    std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
