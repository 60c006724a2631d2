#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scrape/normalisers.hpp"
#include "scrape/records.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::scrape {

// What the previous database held for one page: its row, its raw cells and its observations
// with their values and their sources, renumbered for the current run. A database from before
// the sources were recorded gives none.
struct KeptPage {
  Page page;
  std::vector<RawCell> raw_cells;
  NormalizedRecords records;
  std::vector<ObservationSource> sources;
};

// The previous poll database, read for the pages that the run could not fetch: a page that
// is unreachable for a while keeps what was known of it instead of dropping out of the
// database (and so out of the monitor's watch list).
class PreviousPages {
 public:
  // Nothing is kept when there is no previous database; it is opened at the first question
  // and closed with this object.
  explicit PreviousPages(std::filesystem::path database);

  // The addresses of every page the previous database holds, in page order.
  std::vector<std::string> urls();

  // The page's previous data under the new page id, its observations numbered from next_id
  // upward (the returned records' next_id is the next free one); no value when the previous
  // database does not hold the page.
  std::optional<KeptPage> take(const std::string& url, std::int64_t page_id, std::int64_t next_id);

 private:
  support::Database* open();
  bool has_sources();

  std::filesystem::path database_;
  std::optional<support::Database> db_;
  std::optional<bool> has_sources_;
};

}  // namespace stimmwaage::scrape
