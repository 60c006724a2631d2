// scrape_stimmwaage: reads the poll section of the polling site into the poll database and
// its CSV tables under "data" in the working folder. Takes no arguments.
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "scrape/scrape_run.hpp"
#include "support/atomic_file.hpp"
#include "support/program_version.hpp"
#include "support/site_address.hpp"
#include "support/terminal_progress.hpp"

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
  // The polling site's address is fixed for the run from here on.
  const stimmwaage::support::SiteAddress site = stimmwaage::support::environment_site_address();
  stimmwaage::support::TerminalProgress terminal(std::cerr);
  stimmwaage::scrape::ScrapeOptions options;
  if (isatty(STDERR_FILENO) == 1) options.progress = [&](const ScrapeProgress& state) { terminal.show(progress_line(state)); };
  // The progress line is ended before the count line goes to standard output.
  options.report = nullptr;
  try {
    // The program's folder is the one it is started in.
    const std::filesystem::path data_dir(stimmwaage::scrape::OUT_DIR);
    // What a killed run left in its folder.
    stimmwaage::support::remove_stale_temporary_files(data_dir);
    const stimmwaage::scrape::ScrapeCounts counts = stimmwaage::scrape::run_scrape(data_dir, site, options);
    terminal.finish();
    std::cout << stimmwaage::scrape::count_report(counts) << std::flush;
  } catch (const std::exception& error) {
    terminal.finish();
    std::cerr << error.what() << std::endl;
    return 1;
  }
  return 0;
}
