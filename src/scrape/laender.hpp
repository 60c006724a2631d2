#pragma once

#include <cstdint>
#include <string_view>

#include "scrape/normalisers.hpp"
#include "support/html_document.hpp"

namespace stimmwaage::scrape {

// The federal polls by state: one table of blocks, each opened by a heading row naming the
// state ("Bayern (Bundestagswahl)"), then a row of column headings, then poll rows and election
// rows. The table position counts every table element, nested ones included.
NormalizedRecords normalize_laender_html(std::string_view html, std::string_view url,
                                         std::int64_t page_id, std::int64_t table_index,
                                         std::int64_t next_id);
// The same for a page already parsed.
NormalizedRecords normalize_laender_html(const support::HtmlDocument& document, std::string_view url,
                                         std::int64_t page_id, std::int64_t table_index,
                                         std::int64_t next_id);

}  // namespace stimmwaage::scrape
