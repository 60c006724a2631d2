#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace stimmwaage::scrape {

// Seats of the modelled parliament. The scope is "bundestag_laender" for the federal polls by
// state (the state's seats in the Bundestag) and the election type otherwise.
struct ScopeSeats {
  std::string_view scope;
  std::string_view jurisdiction;
  std::int64_t seats;
};

inline constexpr std::array<ScopeSeats, 34> SEATS_BY_SCOPE = {{
    {"bundestag", "Deutschland", 630},
    {"europawahl", "Deutschland", 96},
    {"bundestag_laender", "Baden-Wuerttemberg", 76},
    {"bundestag_laender", "Bayern", 117},
    {"bundestag_laender", "Berlin", 29},
    {"bundestag_laender", "Brandenburg", 25},
    {"bundestag_laender", "Bremen", 10},
    {"bundestag_laender", "Hamburg", 16},
    {"bundestag_laender", "Hessen", 45},
    {"bundestag_laender", "Mecklenburg-Vorpommern", 16},
    {"bundestag_laender", "Niedersachsen", 73},
    {"bundestag_laender", "Nordrhein-Westfalen", 128},
    {"bundestag_laender", "Rheinland-Pfalz", 30},
    {"bundestag_laender", "Saarland", 10},
    {"bundestag_laender", "Sachsen", 46},
    {"bundestag_laender", "Sachsen-Anhalt", 24},
    {"bundestag_laender", "Schleswig-Holstein", 22},
    {"bundestag_laender", "Thueringen", 20},
    {"landtag", "Baden-Wuerttemberg", 120},
    {"landtag", "Bayern", 180},
    {"landtag", "Berlin", 130},
    {"landtag", "Brandenburg", 88},
    {"landtag", "Bremen", 87},
    {"landtag", "Hamburg", 121},
    {"landtag", "Hessen", 110},
    {"landtag", "Mecklenburg-Vorpommern", 71},
    {"landtag", "Niedersachsen", 135},
    {"landtag", "Nordrhein-Westfalen", 195},
    {"landtag", "Rheinland-Pfalz", 101},
    {"landtag", "Saarland", 51},
    {"landtag", "Sachsen", 120},
    {"landtag", "Sachsen-Anhalt", 83},
    {"landtag", "Schleswig-Holstein", 69},
    {"landtag", "Thueringen", 88},
}};

// A scope and jurisdiction outside the table are modelled with this many seats.
inline constexpr std::int64_t DEFAULT_PARLIAMENT_SEATS = 100;

std::int64_t parliament_seats(std::string_view scope, std::string_view jurisdiction);

}  // namespace stimmwaage::scrape
