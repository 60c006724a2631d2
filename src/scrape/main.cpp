// scrape_stimmwaage: reads the poll section of the polling site into the poll database and
// its CSV tables under "data" in the working folder. Takes no arguments.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "scrape/scrape_run.hpp"
#include "support/program_version.hpp"

namespace {

using stimmwaage::scrape::ScrapeProgress;

std::string progress_line(const ScrapeProgress& state) {
  switch (state.stage) {
    case ScrapeProgress::Stage::discovering:
      return fmt::format("pages discovered: {}", state.discovered);
    case ScrapeProgress::Stage::fetching:
      return fmt::format("pages discovered: {}, fetched: {} of {}", state.discovered, state.done, state.total);
    case ScrapeProgress::Stage::writing:
      return fmt::format("pages discovered: {}, fetched: {} of {}, writing", state.discovered, state.done,
                         state.total);
  }
  return {};
}

// Rewrites one line of the terminal in place; "\x1b[K" clears what a longer line left.
void show_progress(const ScrapeProgress& state) {
  std::cerr << '\r' << progress_line(state) << "\x1b[K" << std::flush;
}

constexpr const char* USAGE =
    "usage: scrape_stimmwaage [--help | --version]\n"
    "Reads the poll section of the polling site (STIMMWAAGE_BASE_URL, else the built-in address) and\n"
    "writes the poll database, the raw pages and the CSV tables under data/ in the working folder.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << stimmwaage::support::version_line("scrape_stimmwaage");
    return 0;
  }
  if (argc > 1) {
    std::cerr << USAGE;
    return 2;
  }
  const bool on_terminal = isatty(STDERR_FILENO) == 1;
  stimmwaage::scrape::ScrapeOptions options;
  if (on_terminal) options.progress = show_progress;
  // The progress line is ended before the count line goes to standard output.
  options.report = nullptr;
  try {
    const stimmwaage::scrape::ScrapeCounts counts = stimmwaage::scrape::run_scrape(options);
    if (on_terminal) std::cerr << '\n';
    std::cout << stimmwaage::scrape::count_report(counts) << std::flush;
  } catch (const std::exception& error) {
    if (on_terminal) std::cerr << '\n';
    std::cerr << error.what() << std::endl;
    return 1;
  }
  return 0;
}
