// stimmwaage_starting_data --mirror DIR --out FILE --base URL: the demo poll database that a run
// from the build tree starts with. Reads the mirror folder through a local server with the
// scrape run, then writes the given site address in place of the server's, so that the pages
// it names are those the program watches. No install carries it: an installed program reads
// the configured polling site itself on its first start.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/mirror_server.hpp"
#include "scrape/scrape_run.hpp"
#include "support/atomic_file.hpp"
#include "support/clock.hpp"
#include "support/site_address.hpp"
#include "support/sqlite.hpp"

namespace {

namespace fs = std::filesystem;

struct Arguments {
  fs::path mirror;
  fs::path out;
  std::string base;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--mirror") arguments.mirror = argv[i + 1];
    else if (name == "--out") arguments.out = argv[i + 1];
    else if (name == "--base") arguments.base = argv[i + 1];
    else return std::nullopt;
  }
  if (argc % 2 == 0 || arguments.mirror.empty() || arguments.out.empty() || arguments.base.empty()) return std::nullopt;
  while (arguments.base.ends_with('/')) arguments.base.pop_back();
  return arguments;
}

// The local server answers at once; pausing between its pages would only slow the build.
class NoPauses final : public stimmwaage::support::Clock {
 public:
  void sleep_for(std::chrono::duration<double>) override {}
};

void replace_address(const fs::path& database, const std::string& from, const std::string& to) {
  stimmwaage::support::Database db(database);
  db.exec("BEGIN");
  for (const char* table : {"pages", "poll_observations"}) {
    db.query(std::string("UPDATE ") + table + " SET url = ? || substr(url, ?) WHERE substr(url, 1, ?) = ?",
             {to, static_cast<std::int64_t>(from.size() + 1), static_cast<std::int64_t>(from.size()), from});
  }
  db.exec("COMMIT");
  db.close();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parse_arguments(argc, argv);
  if (!arguments) {
    std::cerr << "usage: stimmwaage_starting_data --mirror DIR --out FILE --base URL\n";
    return 2;
  }
  try {
    stimmwaage::testing::MirrorServer server(arguments->mirror);
    // In the folder the tool runs in (the build's), never beside the output: the output's
    // folder is copied into a fresh root as it is.
    const fs::path work = fs::absolute("starting-database-work");
    fs::remove_all(work);
    fs::create_directories(work);
    NoPauses clock;
    stimmwaage::scrape::ScrapeOptions options;
    options.clock = &clock;
    options.report = nullptr;
    const fs::path data_dir = work / stimmwaage::scrape::OUT_DIR;
    const auto counts =
        stimmwaage::scrape::run_scrape(data_dir, stimmwaage::support::site_address_from(server.base_url()), options);
    // A crawl that missed pages would ship a database that lacks them.
    if (counts.failures != 0) throw std::runtime_error("pages of the mirror could not be read");
    const fs::path database = counts.database;
    replace_address(database, server.base_url(), arguments->base);
    fs::create_directories(fs::absolute(arguments->out).parent_path());
    fs::path finished = arguments->out;
    finished += ".partial";
    fs::copy_file(database, finished, fs::copy_options::overwrite_existing);
    stimmwaage::support::move_into_place(finished, arguments->out);
    fs::remove_all(work);
  } catch (const std::exception& error) {
    std::cerr << "stimmwaage_starting_data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
