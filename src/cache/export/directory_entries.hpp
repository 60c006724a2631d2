#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace stimmwaage::cache {

// What the program ships about a well-known organisation; an empty text where nothing
// reliable is on record.
struct DirectoryEntry {
  std::string_view website;
  std::string_view address;  // one line, parts separated by ", ", ending with postcode and town
  std::string_view wikipedia;
};

// By canonical institute name and by canonical client name.
const std::map<std::string_view, DirectoryEntry>& institute_directory();
const std::map<std::string_view, DirectoryEntry>& client_directory();

// The full-text search for the name on the German-language Wikipedia.
std::string wikipedia_search_url(std::string_view name);

// The article address and "Artikel" when the entry has one; else the search address and
// "Suche"; nothing for an empty name or "ohne Auftraggeber".
std::pair<std::string, std::string> directory_wikipedia(const DirectoryEntry& entry, std::string_view name);

}  // namespace stimmwaage::cache
