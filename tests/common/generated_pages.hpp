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

// The large institute page's polls in hostile markup of about 520 bytes a poll: every figure
// wrapped in elements with long attributes, comments, entities, cells and rows left open, stray
// end tags, and a NUL byte in every 500th row. Every row still reads as its poll.
std::string hostile_poll_page(std::size_t polls);

// A mirror root like write_large_mirror's whose overview links a set of hostile pages: the
// hostile poll page of 12,600 polls (6.5 MB), 1.6 MB of hostile markup, 3,000 nested tables
// (0.76 MB), a Sonstige cell of 16,000 labelled figures (0.3 MB), and one small page of each kind.
void write_hostile_mirror(const std::filesystem::path& root);
// The same layout with only the hostile poll page of 12,600 polls.
void write_hostile_poll_mirror(const std::filesystem::path& root);

// A mirror root whose start pages hold no polls and whose overview links one institute
// page, "/umfragen/grossumfrage.htm", made by large_institute_page(polls).
void write_large_mirror(const std::filesystem::path& root, std::size_t polls);

}  // namespace stimmwaage::testing
