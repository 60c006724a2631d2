#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "scrape/scrape_run.hpp"

namespace stimmwaage::cache {

// Where a re-read of the poll section stands; empty when nobody watches.
using ReadProgress = std::function<void(const scrape::ScrapeProgress&)>;

// The pages that a re-read could not fetch and that kept their previous data, with the error.
using RefreshedPages = std::vector<scrape::FetchFailure>;

// The heavy steps that a change check and the start hand off: re-reading the poll section
// into the database, reading the official result pages into their store, and rebuilding the
// web site's data, each with the settings the check runs with. The defaults are the real ones;
// tests put in a scrape run without pauses, or one that fails. An empty official results
// refresh is skipped.

struct CheckSteps {
  std::function<RefreshedPages(const RuntimePaths&, const Settings&, const ReadProgress&)> refresh_extracted_data;
  std::function<void(const RuntimePaths&, const Settings&)> refresh_official_results;
  std::function<void(const RuntimePaths&, const Settings&)> export_site_data;
  // Asked before each page of a check; true ends the check there with CheckCancelled. The
  // program sets it when it is ending.
  std::function<bool()> stop_requested;
};

// A check that ended early because the program is ending; nothing of it was recorded.
class CheckCancelled : public std::runtime_error {
 public:
  CheckCancelled() : std::runtime_error("Prüfung abgebrochen: das Programm wird beendet") {}
};

CheckSteps default_check_steps();

}  // namespace stimmwaage::cache
