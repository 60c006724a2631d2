#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scrape/records.hpp"

namespace stimmwaage::scrape {

// The text of extraction_summary.md for the given site domain and time of writing.
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values, std::size_t coalition_count,
                         std::string_view domain, std::string_view fetched_at);
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values,
                         const std::vector<CoalitionRow>& coalitions, std::string_view domain,
                         std::string_view fetched_at);

// The text with the site's domain and the current local time, and the file written from it, for
// a run that makes the text while another writer is still at work.
std::string summary_text_now(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                             const std::vector<PartyValue>& values, std::size_t coalition_count,
                             std::string_view site_domain);
void write_summary_text(const std::filesystem::path& out_dir, std::string_view text);

// Writes extraction_summary.md with the site's domain and the current local time.
void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, std::size_t coalition_count,
                   const std::filesystem::path& out_dir, std::string_view site_domain);
void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                   const std::filesystem::path& out_dir, std::string_view site_domain);

}  // namespace stimmwaage::scrape
