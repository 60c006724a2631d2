#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scrape/records.hpp"
#include "scrape/table_reader.hpp"

namespace stimmwaage::scrape {

// What a normaliser made of one table. Observation ids were taken from the counter handed in,
// one per created observation; next_id is the first one left free.
struct NormalizedRecords {
  std::vector<Observation> observations;
  std::vector<PartyValue> values;
  std::int64_t next_id = 1;
};

// One poll (or election result) per body row: metadata columns, then party columns.
NormalizedRecords normalize_poll_table(const StructuredTable& table, std::string_view url,
                                            std::int64_t page_id, std::int64_t table_index,
                                            std::string_view page_title, std::int64_t next_id);

// The federal overview: one poll, average or election result per column, one party per row,
// with rows for the publication date and the respondents.
NormalizedRecords normalize_overview_table(const StructuredTable& table, std::string_view url,
                                           std::int64_t page_id, std::int64_t table_index,
                                           std::int64_t next_id);

}  // namespace stimmwaage::scrape
