// A whole page through the table reader and both of its views: no page makes them fail, and
// every table they hand over is rectangular.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "scrape/html_table_reader.hpp"
#include "scrape/table_reader.hpp"
#include "support/html_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stimmwaage;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const auto document = support::HtmlDocument::parse(html);
  if (const auto tables = scrape::read_html_tables(document)) {
    for (const auto& table : *tables) {
      for (const auto& row : table.rows) {
        if (row.size() != table.columns.size()) std::abort();
      }
    }
  }
  for (const auto& table : scrape::read_tables(document)) {
    for (const auto& row : table.rows) {
      if (row.size() != table.columns.size()) std::abort();
    }
  }
  (void)scrape::raw_table_view(document);
  return 0;
}
