#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/records.hpp"
#include "support/table.hpp"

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

// The latest poll of each named coalition per election type and jurisdiction, with the
// observation's scope columns appended. Empty (no columns) when nothing qualifies.
support::Table latest_common_coalitions(const std::vector<Observation>& observations,
                                        const CoalitionSource& coalitions);
support::Table latest_common_coalitions(const std::vector<Observation>& observations,
                                        const std::vector<CoalitionRow>& coalitions);

// A padded Markdown table, lines joined by "\n" without a final one; "_No rows._" when empty.
std::string df_to_markdown(const support::Table& table);

// The text of extraction_summary.md for the given site domain and time of writing.
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values, std::size_t coalition_count,
                         std::string_view domain, std::string_view fetched_at);
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values,
                         const std::vector<CoalitionRow>& coalitions, std::string_view domain,
                         std::string_view fetched_at);

// Writes extraction_summary.md with the site's domain and the current local time.
void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, std::size_t coalition_count,
                   const std::filesystem::path& out_dir);
void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                   const std::filesystem::path& out_dir);

}  // namespace stimmwaage::scrape
