// An official result page, as overview and as detail page: nothing it holds makes the
// parsers fail, and every row they give belongs to the page's election.
#include <cstdlib>

#include "cache/official/official_parsing.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stimmwaage;
  fuzz::FuzzInput input(data, size);
  const bool detail = input.choose(2) == 1;
  cache::OfficialPageRow page;
  page.url = "https://www.stimmwaage.example/ergebnisse/bayern.htm";
  page.title = "Landtagswahl Bayern";
  page.election_type = "landtag";
  page.jurisdiction = "Bayern";
  page.year = 2023;
  page.publication_date = "2023-10-08";
  const cache::ElectionDateLookup lookup;
  const auto rows = detail ? cache::parse_official_detail_results_html(input.rest(), page, lookup)
                           : cache::parse_official_results_html(input.rest(), page, lookup);
  for (const cache::OfficialResultRow& row : rows) {
    if (row.election_type != "landtag" || row.jurisdiction != "Bayern") std::abort();
  }
  return 0;
}
