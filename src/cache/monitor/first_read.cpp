/*
 * Runs the refresh step once to fill the database from the polling site, passing its scrape states
 * on as lines for the user. Whether the read succeeded is judged afterwards by the database
 * itself: it must hold at least one row in pages, or it is removed and an error is thrown.
 */
#include "cache/monitor/first_read.hpp"

#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "cache/store/database.hpp"

namespace stimmwaage::cache {

namespace {

constexpr std::string_view FIRST_READ = "Erste Abfrage der Umfrageseiten …";

bool holds_pages(const RuntimePaths& paths) {
  // Without the file there is nothing to open, and a missing database counts as one without pages.
  if (!std::filesystem::exists(paths.database_path)) return false;
  support::Database db(paths.database_path, support::Database::Mode::read_only);
  return db.query("SELECT 1 FROM pages LIMIT 1").size() == 1;
}

}  // namespace

std::string first_read_progress_text(const scrape::ScrapeProgress& progress) {
  using Stage = scrape::ScrapeProgress::Stage;
  switch (progress.stage) {
    case Stage::discovering: return fmt::format("{} {} gefunden", FIRST_READ, progress.discovered);
    case Stage::fetching: return fmt::format("{} {} von {}", FIRST_READ, progress.done, progress.total);
    case Stage::writing: return fmt::format("{} Daten werden gespeichert", FIRST_READ);
  }
  return std::string(FIRST_READ);
}

void read_site_first(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps,
                     const ProgressText& progress) {
  ReadProgress read_progress;
  // Without a watcher read_progress stays empty, so no text is ever formatted.
  if (progress) read_progress = [&](const scrape::ScrapeProgress& state) { progress(first_read_progress_text(state)); };
  try {
    // Only NothingFetchedError is absorbed here; another exception leaves the function before the
    // check and the removal below.
    steps.refresh_extracted_data(paths, settings, read_progress);
  } catch (const scrape::NothingFetchedError&) {
    // The scrape run writes no database then; the text below says what the user needs.
  }
  if (holds_pages(paths)) return;
  // An empty database would be taken for the site's whole content from now on.
  std::filesystem::remove(paths.database_path);
  throw std::runtime_error(fmt::format("Erste Abfrage der Umfrageseiten fehlgeschlagen: keine Seite von {} erreichbar",
                                       settings.site.base));
}

}  // namespace stimmwaage::cache
