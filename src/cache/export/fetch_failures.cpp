#include "cache/export/fetch_failures.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "cache/store/public_paths.hpp"
#include "scrape/text_parsing.hpp"
#include "support/atomic_file.hpp"
#include "support/csv.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::cache {

using support::Json;

namespace {

Json failure_records(const std::filesystem::path& csv_file) {
  std::string text = support::read_file(csv_file);
  if (const auto at = support::first_invalid_utf8(text)) {
    throw std::runtime_error(support::invalid_utf8_file_text(csv_file.string(), *at));
  }
  // Read as text: a line break inside a quoted field comes back as "\n" whichever platform
  // wrote the file.
  scrape::replace_every(text, "\r\n", "\n");
  const std::vector<std::vector<std::string>> records = support::parse_csv(text);
  Json out = Json::array();
  if (records.empty()) return out;
  const std::vector<std::string>& header = records.front();
  for (std::size_t line = 1; line < records.size(); ++line) {
    Json record = Json::object();
    for (std::size_t column = 0; column < header.size(); ++column) {
      record[header[column]] = column < records[line].size() ? records[line][column] : std::string();
    }
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace

Json read_fetch_failures(const std::filesystem::path& csv_file) {
  if (!std::filesystem::exists(csv_file)) return Json::array();
  try {
    return failure_records(csv_file);
  } catch (const std::exception& error) {
    Json record = Json::object();
    // The site is published: it names the file, not where it lies on this computer.
    const std::string shown = (csv_file.parent_path().filename() / csv_file.filename()).generic_string();
    record["url"] = shown;
    record["error"] = without_local_path(error.what(), csv_file, shown);
    return Json::array({record});
  }
}

}  // namespace stimmwaage::cache
