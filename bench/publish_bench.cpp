// Time of one publication's copy and of its digest checks on a site shaped like the real one:
// a few hundred small page, script and data files, and a release's installer of some 30 MB.
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "cache/publish/tree_copy.hpp"
#include "cache/publish/verification.hpp"
#include "support/atomic_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stimmwaage;

// Spread over eight folders by i % 8, which makes 50 files in each.
constexpr int SMALL_FILES = 400;
constexpr std::size_t SMALL_FILE_BYTES = 4096;
constexpr std::size_t INSTALLER_BYTES = 30 * 1048576;

// A folder under the temporary folder that lives as long as the benchmark process.
class Scratch {
 public:
  // The random suffix keeps concurrent processes apart, and also the two benchmarks here, which
  // each hold their own Scratch.
  Scratch() : path_(fs::temp_directory_path() / ("stimmwaage-bench-publish-" + std::to_string(std::random_device()()))) {
    fs::create_directories(path_);
  }
  // Uses the overload that reports through an error code, because an exception leaving a
  // destructor would end the process.
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path site_source(const Scratch& scratch, bool with_installer) {
  const fs::path source = scratch.path() / (with_installer ? "release" : "site");
  // The library may call a benchmark function several times to settle the iteration count; the
  // tree is written on the first call and reused after that.
  if (fs::exists(source)) return source;
  const std::string page(SMALL_FILE_BYTES, 'x');
  for (int i = 0; i < SMALL_FILES; ++i) {
    support::write_file_atomically(source / ("data/part-" + std::to_string(i % 8)) / (std::to_string(i) + ".json"), page);
  }
  for (const char* file : {"index.html", "data_bundle.js", "data/summary.json", "publish-log.json"}) {
    support::write_file_atomically(source / file, page);
  }
  if (with_installer) {
    support::write_file_atomically(source / "downloads" / "StimmwaageMonitorSetup.exe", std::string(INSTALLER_BYTES, 'M'));
    support::write_file_atomically(source / "update.json", "{}");
  }
  return source;
}

void BM_MirrorCopy(benchmark::State& state) {
  // Static so that the source tree and the target survive repeated calls. Both arguments copy into
  // the same target.
  static const Scratch scratch;
  const fs::path source = site_source(scratch, state.range(0) != 0);
  const fs::path target = scratch.path() / "target";
  std::int64_t bytes = 0;
  for (auto _ : state) bytes += static_cast<std::int64_t>(cache::copy_tree_contents(source, target, true).bytes);
  state.SetBytesProcessed(bytes);
  state.SetLabel(state.range(0) ? "with installer" : "site only");
}
BENCHMARK(BM_MirrorCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifyPublishFiles(benchmark::State& state) {
  static const Scratch scratch;
  const fs::path source = site_source(scratch, true);
  const fs::path target = scratch.path() / "target";
  // Copied outside the timed loop, so that only the comparison of two filled trees is measured.
  cache::copy_tree_contents(source, target, true);
  for (auto _ : state) benchmark::DoNotOptimize(cache::verify_publish_files(source, target));
  // Counts both sides of the installer, four small files and the two bytes of update.json: 2 *
  // (31,457,280 + 16,384 + 2) = 62,947,332 bytes per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * (INSTALLER_BYTES + 4 * SMALL_FILE_BYTES + 2));
}
BENCHMARK(BM_VerifyPublishFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Stands outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
