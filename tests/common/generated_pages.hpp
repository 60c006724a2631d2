#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace stimmwaage::testing {

// Pages too large to keep in the fixture mirror, made when a test or benchmark needs them.
// Every text is UTF-8 and declares it; the same arguments always give the same bytes.

// An institute page in the site's layout with this many polls, one per day backwards from
// 14.03.2024: eight parties of at least 1 % and a Sonstige figure each, so every poll gives
// nine values and 210 coalitions.
std::string large_institute_page(std::size_t polls);

// A page whose one poll has a Sonstige cell listing this many labelled figures
// ("ParteiAA 0,01 %" ...), each a party of its own.
std::string crowded_sonstige_page(std::size_t figures);

// A small poll table followed by a cell that holds this many tables, each inside the
// previous one's cell, and this many nested div elements inside the innermost one.
std::string nested_tables_page(std::size_t tables, std::size_t divs);

// Hostile markup of at least this many bytes: nesting of tables, rows, cells and divs forty
// levels deep, unclosed elements, stray end tags and the largest spans, repeated until the
// size is reached.
std::string hostile_markup_page(std::size_t bytes);

// A mirror root whose start pages hold no polls and whose overview links one institute
// page, "/umfragen/grossumfrage.htm", made by large_institute_page(polls).
void write_large_mirror(const std::filesystem::path& root, std::size_t polls);

}  // namespace stimmwaage::testing
