#pragma once

#include <map>
#include <string>
#include <tuple>

#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// (election type, jurisdiction, year) to the ISO date of that year's election.
using ElectionDateKey = std::tuple<std::string, std::string, int>;
using ElectionDateLookup = std::map<ElectionDateKey, std::string>;

// The dates of the election results that the poll pages record, the earliest of each year.
// Jurisdictions are compared as written, so states that the poll database writes in ASCII
// ("Thueringen") never match the official pages' names ("Thüringen"). A result date whose
// first four characters are not a year is a broken database and throws.
ElectionDateLookup election_date_lookup(support::Database& connection);

}  // namespace stimmwaage::cache
