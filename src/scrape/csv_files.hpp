#pragma once

#include <filesystem>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// Writes pages.csv, poll_observations.csv, poll_values_long.csv, and, when their data exists,
// poll_values_wide.csv, coalition_sums.csv and coalition_sums_latest_common.csv; a file whose
// data is missing is left as an earlier run wrote it.
// The coalition rows are written as the source hands them out.
void write_csvs(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                const std::vector<PartyValue>& values, const CoalitionSource& coalitions,
                const std::filesystem::path& out_dir);
void write_csvs(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                const std::filesystem::path& out_dir);

}  // namespace stimmwaage::scrape
