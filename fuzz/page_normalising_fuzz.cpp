// A page of each kind read and normalised as the scrape run does it: no page makes that fail,
// and every party value belongs to an observation made from it.
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_input.hpp"
#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/table_reader.hpp"
#include "support/html_document.hpp"

namespace {

constexpr const char* PAGE_URLS[] = {
    "https://www.stimmwaage.example/umfragen/",
    "https://www.stimmwaage.example/umfragen/forsa.htm",
    "https://www.stimmwaage.example/umfragen/archiv/2021.htm",
    "https://www.stimmwaage.example/umfragen/laender.htm",
    "https://www.stimmwaage.example/umfragen/landtage/",
    "https://www.stimmwaage.example/umfragen/landtage/bayern.htm",
    "https://www.stimmwaage.example/umfragen/europawahl.htm",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stimmwaage;
  fuzz::FuzzInput input(data, size);
  scrape::Page page;
  page.page_id = 1;
  page.url = PAGE_URLS[input.choose(std::size(PAGE_URLS))];
  page.kind = scrape::page_kind(page.url);
  const auto document = support::HtmlDocument::parse(input.rest());
  page.title = scrape::page_heading(document);
  const auto records = scrape::normalize_page(page, document, scrape::read_tables(document), 1);
  std::set<std::int64_t> ids;
  for (const auto& observation : records.observations) ids.insert(observation.observation_id);
  for (const auto& value : records.values) {
    if (!ids.contains(value.observation_id)) std::abort();
  }
  return 0;
}
