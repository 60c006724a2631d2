// Every page of the local mirror read as a scrape run reads it: decoded as fetched, its tables
// read, and each table handed to the normaliser that the page kind and position choose.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scrape/laender.hpp"
#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/table_reader.hpp"
#include "support/body_decoding.hpp"
#include "support/html_document.hpp"

namespace stimmwaage::scrape {
namespace {

using Text = std::optional<std::string>;

const std::string SITE = "https://www.stimmwaage.example";

struct TableRun {
  std::int64_t table_index = 0;
  NormalizedRecords records;
};

struct PageRun {
  std::string url;
  std::string title;
  std::vector<TableRun> tables;
  std::vector<Observation> observations;
  std::vector<PartyValue> values;
  std::int64_t next_id = 1;
};

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The mirror serves its files as text/html without a charset, as the site does.
std::string fetched_text(std::string_view file) {
  const std::filesystem::path path = std::filesystem::path(STIMMWAAGE_TEST_DATA_DIR) / "mirror" / file;
  return support::decode_body(read_bytes(path), "text/html");
}

NormalizedRecords normalise(const std::string& html, const std::string& kind, const StructuredTable& table,
                            const std::string& url, std::int64_t page_id, std::int64_t index,
                            const std::string& title, std::int64_t next_id) {
  if (kind == "bundestag_laender" && index == 1) {
    return normalize_laender_html(html, url, page_id, index, next_id);
  }
  if ((kind == "bundestag_archive" || kind == "bundestag_overview") && index == 1) {
    return normalize_overview_table(table, url, page_id, index, next_id);
  }
  return normalize_dataframe_table(table, url, page_id, index, title, next_id);
}

PageRun run_page(std::string_view file, std::string_view path, std::int64_t page_id = 1,
                 std::int64_t next_id = 1) {
  PageRun run;
  run.url = SITE + std::string(path);
  run.next_id = next_id;
  const std::string html = fetched_text(file);
  const support::HtmlDocument document = support::HtmlDocument::parse(html);
  run.title = title_from_soup(document);
  const std::string kind = page_kind(run.url);
  if (kind == "other" || kind == "landtag_index") return run;
  const std::vector<StructuredTable> tables = read_tables(document);
  for (std::size_t index = 0; index < tables.size(); ++index) {
    const auto position = static_cast<std::int64_t>(index);
    NormalizedRecords records = normalise(html, kind, tables[index], run.url, page_id, position, run.title, run.next_id);
    run.next_id = records.next_id;
    run.observations.insert(run.observations.end(), records.observations.begin(), records.observations.end());
    run.values.insert(run.values.end(), records.values.begin(), records.values.end());
    run.tables.push_back({position, std::move(records)});
  }
  return run;
}

std::size_t count_kind(const PageRun& run, std::string_view row_kind) {
  return static_cast<std::size_t>(std::count_if(run.observations.begin(), run.observations.end(),
                                                [&](const Observation& o) { return o.row_kind == row_kind; }));
}

std::vector<std::int64_t> row_indexes(const std::vector<Observation>& observations) {
  std::vector<std::int64_t> rows;
  for (const Observation& observation : observations) rows.push_back(observation.row_index);
  return rows;
}

std::vector<std::string> values_of(const PageRun& run, std::int64_t id) {
  std::vector<std::string> texts;
  for (const PartyValue& value : run.values) {
    if (value.observation_id != id) continue;
    std::ostringstream text;
    text << value.party << "=" << value.percent << "[" << value.raw_value << "]";
    texts.push_back(text.str());
  }
  return texts;
}

const TableRun& table_at(const PageRun& run, std::int64_t index) {
  const auto found = std::find_if(run.tables.begin(), run.tables.end(),
                                  [&](const TableRun& table) { return table.table_index == index; });
  if (found == run.tables.end()) throw std::out_of_range("no table " + std::to_string(index));
  return *found;
}

// Ids run without gaps from the first one handed in, in reading order, and every value
// belongs to an observation of the page.
void expect_consecutive_ids(const PageRun& run, std::int64_t first_id) {
  std::int64_t expected = first_id;
  for (const Observation& observation : run.observations) EXPECT_EQ(observation.observation_id, expected++);
  EXPECT_EQ(run.next_id, expected);
  for (const PartyValue& value : run.values) {
    EXPECT_GE(value.observation_id, first_id);
    EXPECT_LT(value.observation_id, run.next_id);
  }
}

TEST(FixturePages, FederalOverviewGivesOnePollPerInstituteColumn) {
  const PageRun run = run_page("umfragen/index.htm", "/umfragen/", 1, 1);
  EXPECT_EQ(run.title, "Sonntagsfrage Bundestagswahl");
  ASSERT_EQ(run.tables.size(), 3u);
  EXPECT_TRUE(table_at(run, 0).records.observations.empty());
  EXPECT_TRUE(table_at(run, 2).records.observations.empty());
  ASSERT_EQ(run.observations.size(), 8u);
  EXPECT_EQ(run.values.size(), 68u);
  EXPECT_EQ(count_kind(run, "poll"), 7u);
  EXPECT_EQ(count_kind(run, "election_result"), 1u);
  expect_consecutive_ids(run, 1);
  EXPECT_EQ(row_indexes(run.observations), std::vector<std::int64_t>(8, -1));

  std::vector<std::string> institutes;
  for (const Observation& observation : run.observations) institutes.push_back(observation.institute.value_or("-"));
  EXPECT_EQ(institutes, (std::vector<std::string>{"Allensbach", "Verian (Emnid)", "Forsa", "Forsch'gr. Wahlen",
                                                  "Infratest dimap", "INSA", "YouGov", "-"}));
  const Observation& allensbach = run.observations.front();
  EXPECT_EQ(allensbach.publication_date, Text("2024-03-14"));
  EXPECT_EQ(allensbach.raw_meta_json, "{\"source_column\": \"Allensbach\", \"date\": \"2024-03-14\"}");
  EXPECT_EQ(values_of(run, 1),
            (std::vector<std::string>{"CDU/CSU=31[31 %]", "SPD=15[15 %]", "GRUENE=13[13 %]", "FDP=5[5 %]",
                                      "LINKE=3[3 %]", "AfD=18[18 %]", "BSW=5[5 %]", "SONSTIGE=10[10 %]"}));
  const Observation& election = run.observations.back();
  EXPECT_EQ(election.client, Text("Bundestagswahl"));
  EXPECT_EQ(election.publication_date, Text("2021-09-26"));
  EXPECT_EQ(election.section, "Bundestag");
  EXPECT_EQ(election.table_index, 1);
}

}  // namespace
}  // namespace stimmwaage::scrape
