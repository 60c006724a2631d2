#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "scrape/kinds.hpp"
#include "support/html_document.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::scrape {

// The paths of the crawl's start pages, in crawl order, below the site's base address.
inline constexpr std::array<std::string_view, 4> START_PATHS = {
    "/umfragen/", "/umfragen/landtage/", "/umfragen/laender.htm", "/umfragen/europawahl.htm"};

// The start pages as absolute addresses on the site.
std::array<std::string, 4> start_urls(const support::SiteAddress& site);

// File stem of a state parliament page to the state's name as the data writes it.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 17> STATE_BY_SLUG = {{
    {"baden-wuerttemberg", "Baden-Wuerttemberg"},
    {"bayern", "Bayern"},
    {"berlin", "Berlin"},
    {"brandenburg", "Brandenburg"},
    {"bremen", "Bremen"},
    {"hamburg", "Hamburg"},
    {"hessen", "Hessen"},
    {"mecklenburg-vorpommern", "Mecklenburg-Vorpommern"},
    {"niedersachsen", "Niedersachsen"},
    {"nrw", "Nordrhein-Westfalen"},
    {"nordrhein-westfalen", "Nordrhein-Westfalen"},
    {"rheinland-pfalz", "Rheinland-Pfalz"},
    {"saarland", "Saarland"},
    {"sachsen", "Sachsen"},
    {"sachsen-anhalt", "Sachsen-Anhalt"},
    {"schleswig-holstein", "Schleswig-Holstein"},
    {"thueringen", "Thueringen"},
}};

// The page's kind, decided by the URL's path alone.
PageKind page_kind(std::string_view url);

// "Deutschland", a state, "Bundeslaender" or the empty text.
std::string jurisdiction_for_url(std::string_view url, std::string_view section = {});

// The cleaned text with "Baden-Württemberg" and "Thüringen" written in ASCII.
std::string ascii_state_name(std::string_view text);

// Whether the address is one of the site's poll pages that the crawl follows.
bool is_relevant_url(std::string_view url, const support::SiteAddress& site);

// The name of the stored copy of the page: its path with every other character run made "_".
std::string safe_filename(std::string_view url);

// The page's heading from its title table, else its title element, else its first h1 or h2.
std::string page_heading(const support::HtmlDocument& document);

}  // namespace stimmwaage::scrape
