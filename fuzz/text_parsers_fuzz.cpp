// Cell texts through every text parser: none fails, and what they return stays in range.
// Cell texts come from a decoded page, so they are UTF-8; other bytes only must not crash.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "scrape/party_cells.hpp"
#include "scrape/row_metadata.hpp"
#include "scrape/text_parsing.hpp"
#include "support/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stimmwaage::scrape;
  stimmwaage::fuzz::FuzzInput input(data, size);
  const auto heading = input.line();
  const auto text = input.rest();
  const auto cleaned = clean_text(text);
  if (stimmwaage::support::is_valid_utf8(text) && !stimmwaage::support::is_valid_utf8(cleaned)) std::abort();
  (void)strip_accents_for_code(text);
  (void)normalize_party(heading);
  if (const auto percent = parse_percent(text); percent && !(*percent >= 0)) std::abort();
  const auto date = parse_date(text);
  if (date && date->size() != 10) std::abort();
  (void)infer_year({heading, text});
  (void)parse_fieldwork(text, date ? std::optional<std::string_view>(*date) : std::nullopt);
  (void)parse_sample_and_method(text);
  (void)is_party_header(heading);
  (void)parse_labelled_party_values(text, "SONSTIGE");
  const CellRow row = {{std::string(heading), std::string(text)}, {"Datum", std::string(text)}, {"Befragte", std::string(text)}};
  (void)metadata_from_row(row, "https://www.stimmwaage.example/umfragen/forsa.htm", "", std::nullopt);
  return 0;
}
