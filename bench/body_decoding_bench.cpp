// Turning fetched bytes into text and resolving a page's links: charset detection against
// the plain conversion it decides, on a large windows-1252 page and on a UTF-8 page.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/body_decoding.hpp"
#include "support/url.hpp"

namespace {

using namespace stimmwaage::support;

// Binary mode keeps the bytes as they are on disk, so the charset code gets the page in its own
// encoding with no newline translation.
std::string fixture(const char* relative) {
  std::ifstream in(std::filesystem::path(STIMMWAAGE_SOURCE_DIR) / "tests/data/mirror" / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A page body of about the given size made of copies of a fixture page.
std::string page_of_size(const char* relative, std::size_t size) {
  const std::string page = fixture(relative);
  // Whole copies are appended until the size is reached, so the body ends on a page boundary and
  // may run over by less than one copy: a 40,000-byte page asked for 65,536 bytes gives 80,000.
  // The fixture must not be empty, since the loop ends by body growing.
  std::string body;
  while (body.size() < size) body += page;
  return body;
}

void BM_DetectCharset(benchmark::State& state, const char* relative) {
  const std::string body = page_of_size(relative, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(detect_charset(body));
  // Counts the real body length rather than the argument, because the body is usually longer than
  // what was asked for.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_DecodeAs(benchmark::State& state, const char* relative, const char* charset) {
  const std::string body = page_of_size(relative, static_cast<std::size_t>(state.range(0)));
  // The charset is named by the caller, so this can be set against BM_DetectCharset and
  // BM_DecodeBody on the same body to see what finding the charset adds.
  for (auto _ : state) benchmark::DoNotOptimize(decode_as(body, charset));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_DecodeBody(benchmark::State& state, const char* relative) {
  const std::string body = page_of_size(relative, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(decode_body(body, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_ResolveLink(benchmark::State& state) {
  // Covers a sibling file, a root-relative path, a parent path, a bare fragment, another host, and
  // a link with outer blanks and an inner newline.
  const std::vector<std::string> hrefs = {"forsa.htm", "/umfragen/laender.htm", "../europawahl.htm",
                                          "#oben", "https://andere-seite.example/x.htm", " landtage/\nnrw.htm "};
  const std::string base = "https://www.stimmwaage.example/umfragen/landtage/bayern.htm";
  for (auto _ : state) {
    for (const std::string& href : hrefs) benchmark::DoNotOptimize(resolve_link(base, href));
  }
  // One iteration resolves all six links, so the rate is per link and not per pass.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * hrefs.size()));
}

// The sizes are 65,536 and 1,048,576 bytes, a factor of 16, so a bytes-per-second figure that
// falls between them points to more than linear cost.
BENCHMARK_CAPTURE(BM_DetectCharset, windows1252, "umfragen/allensbach.htm")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DetectCharset, utf8, "umfragen/forsa.htm")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DecodeAs, windows1252, "umfragen/allensbach.htm", "windows-1252")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DecodeAs, utf8, "umfragen/forsa.htm", "UTF-8")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DecodeBody, windows1252, "umfragen/allensbach.htm")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DecodeBody, utf8, "umfragen/forsa.htm")->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ResolveLink);

}  // namespace

BENCHMARK_MAIN();
