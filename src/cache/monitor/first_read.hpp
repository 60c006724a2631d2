#pragma once

#include <functional>
#include <string>

#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"
#include "scrape/scrape_run.hpp"

namespace stimmwaage::cache {

// A line for the user about a long step; empty when nobody watches.
using ProgressText = std::function<void(const std::string&)>;

// What the first read shows while it runs:
//   "Erste Abfrage der Umfrageseiten … 12 gefunden"       while the pages are found,
//   "Erste Abfrage der Umfrageseiten … 12 von 35"         while they are read,
//   "Erste Abfrage der Umfrageseiten … Daten werden gespeichert"  at the end.
std::string first_read_progress_text(const scrape::ScrapeProgress& progress);

// A root without a poll database (a fresh install) starts from the settings' polling site
// itself: its whole poll section is read into the database before anything else. A read that
// reached no poll page leaves no database behind, so that the next start tries again, and
// fails with "Erste Abfrage der Umfrageseiten fehlgeschlagen: …".
void read_site_first(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps,
                     const ProgressText& progress);

}  // namespace stimmwaage::cache
