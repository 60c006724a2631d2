// The raw row map: each dated observation gets the cells of the row it was read from, as the
// scraper recorded it or, for a database that records no sources, found again in the stored
// copy of its page; what cannot be told gets no entry.

#include "cache/export/observation_raw_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cache/store/runtime_paths.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/recording_clock.hpp"
#include "common/temp_dir.hpp"
#include "scrape/pages.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/html_document.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;
using Cells = std::vector<std::string>;

std::string fixture(const std::string& name) {
  return support::read_file(fs::path(STIMMWAAGE_TEST_DATA_DIR) / "export" / "raw_rows" / name);
}

// Pages stored as the scrape run stores them: the raw copy, the raw cells and what the page's
// normalisers read from it, then the database.
class StoredRun {
 public:
  explicit StoredRun(const fs::path& root) : root_(root), paths_(runtime_paths_for(root)) {}

  void add_page(const std::string& path, const std::string& html) {
    const support::HtmlDocument document = support::HtmlDocument::parse(html);
    scrape::Page page;
    page.page_id = static_cast<std::int64_t>(pages_.size()) + 1;
    page.url = "https://www.stimmwaage.example" + path;
    page.kind = scrape::page_kind(page.url);
    page.title = scrape::page_heading(document);
    page.fetched_at = "2024-03-15T10:00:00+01:00";
    page.raw_path = "data/raw_html/" + scrape::safe_filename(page.url);
    support::write_file_atomically(root_ / page.raw_path, html);
    const std::vector<scrape::RawTableRows> tables = scrape::raw_table_rows_from_html(document);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      for (std::size_t r = 0; r < tables[t].size(); ++r) {
        for (std::size_t c = 0; c < tables[t][r].size(); ++c) {
          cells_.push_back({page.page_id, static_cast<std::int64_t>(t), static_cast<std::int64_t>(r),
                            static_cast<std::int64_t>(c), tables[t][r][c]});
        }
      }
    }
    scrape::NormalizedRecords read = scrape::normalize_page(page, document, scrape::read_tables(document), next_id_);
    next_id_ = read.next_id;
    for (auto& observation : read.observations) observations_.push_back(std::move(observation));
    for (auto& value : read.values) values_.push_back(std::move(value));
    pages_.push_back(std::move(page));
  }

  std::vector<scrape::Observation>& observations() { return observations_; }
  fs::path raw_copy(std::size_t page) const { return pages_.at(page).raw_path; }

  Json raw_rows() {
    fs::create_directories(paths_.data_dir);
    scrape::write_sqlite(pages_, cells_, observations_, values_, {}, paths_.database_path);
    support::Database db(paths_.database_path);
    return build_observation_raw_rows(paths_, db);
  }

  // The map keyed by the date of each observation rather than its id.
  std::map<std::string, Cells> rows_by_date() {
    const Json map = raw_rows();
    std::map<std::string, Cells> out;
    for (const scrape::Observation& observation : observations_) {
      const auto found = map.find(std::to_string(observation.observation_id));
      if (found != map.end()) out[observation.publication_date.value_or("?")] = found->get<Cells>();
    }
    return out;
  }

 private:
  fs::path root_;
  RuntimePaths paths_;
  std::vector<scrape::Page> pages_;
  std::vector<scrape::RawCell> cells_;
  std::vector<scrape::Observation> observations_;
  std::vector<scrape::PartyValue> values_;
  std::int64_t next_id_ = 1;
};

class ObservationRawRows : public ::testing::Test {
 protected:
  testing::TempDir dir;
  StoredRun run{dir.path()};
};

TEST_F(ObservationRawRows, FindTheRowBehindSkippedTablesHeadingsSeparatorsAndHiddenRows) {
  run.add_page("/umfragen/landtage/bayern.htm", fixture("landtag_layout.htm"));
  ASSERT_EQ(run.observations().size(), 5u);
  EXPECT_EQ(run.rows_by_date(), (std::map<std::string, Cells>{
                                    {"2024-03-12", {"GMS", "12.03.2024", "40 %", "8 %"}},
                                    {"2024-02-12", {"INSA", "12.02.2024", "38 %", "9 %"}},
                                    {"2024-02-01", {"Forsa", "01.02.2024", "39 %", "10 %"}},
                                    {"2023-10-08", {"Landtagswahl am 08.10.2023", "37,0 %", "8,4 %"}},
                                    {"2023-09-28", {"GMS", "28.09.2023", "36 %", "9 %"}},
                                }));
}

TEST_F(ObservationRawRows, FindRowsOfTwoHeaderRowsSpannedCellsAndTheFooter) {
  run.add_page("/umfragen/europawahl.htm", fixture("europawahl_sections.htm"));
  ASSERT_EQ(run.observations().size(), 4u);
  EXPECT_EQ(run.rows_by_date(), (std::map<std::string, Cells>{
                                    {"2024-03-05", {"INSA", "05.03.2024", "15 %", "21 %"}},
                                    {"2024-03-04", {"Forsa", "04.03.2024", "14 %", "20 %"}},
                                    // The institute is spanned in from the row above; the row has only its own cells.
                                    {"2024-02-27", {"27.02.2024", "15 %", "19 %"}},
                                    {"2019-05-26", {"Europawahl am 26.05.2019", "15,8 %", "11,0 %"}},
                                }));
}

TEST_F(ObservationRawRows, FindTheRowsOfTheStateOverviewPastRowsWithoutCells) {
  run.add_page("/umfragen/laender.htm", fixture("laender_rows.htm"));
  ASSERT_EQ(run.observations().size(), 3u);
  EXPECT_EQ(run.rows_by_date(),
            (std::map<std::string, Cells>{
                {"2024-03-12", {"GMS (12.03.2024)", "Abendblatt", "1.005 05.–11.03.", "42 %", "8 %", "15 %"}},
                {"2021-09-26", {"Bundestagswahl am 26.09.2021", "31,7 %", "18,0 %", "9,0 %"}},
                {"2024-03-10", {"INSA (10.03.2024)", "Bild", "1.004 08.–11.03.", "30 %", "15 %", "20 %"}},
            }));
}

TEST_F(ObservationRawRows, LeaveOutCarriedOverObservationsAndOtherPagesRows) {
  run.add_page("/umfragen/landtage/bayern.htm", fixture("landtag_layout.htm"));
  auto& observations = run.observations();
  // Carried over from an earlier run: its positions refer to that run's page.
  observations[0].raw_meta_json =
      R"({"Datum": "12.03.2024", "archived_from_previous_database": true, "archive_reason": "x"})";
  // Its page id now names another address.
  observations[1].url = "https://www.stimmwaage.example/umfragen/landtage/nrw.htm";
  observations[2].publication_date.reset();
  const Json map = run.raw_rows();
  EXPECT_FALSE(map.contains(std::to_string(observations[0].observation_id)));
  EXPECT_FALSE(map.contains(std::to_string(observations[1].observation_id)));
  EXPECT_FALSE(map.contains(std::to_string(observations[2].observation_id)));
  EXPECT_EQ(map.size(), 2u);
  // Members in ascending id, as decimal text.
  EXPECT_EQ(map.begin().key(), std::to_string(observations[3].observation_id));
}

TEST_F(ObservationRawRows, TrustNoStoredCopyThatIsNotThePageOfTheDatabase) {
  run.add_page("/umfragen/landtage/bayern.htm", fixture("landtag_layout.htm"));
  run.add_page("/umfragen/europawahl.htm", fixture("europawahl_sections.htm"));
  run.raw_rows();
  // A later run rewrote one copy (a new poll on top) and then stopped before its database;
  // the other copy is gone.
  std::string changed = fixture("landtag_layout.htm");
  changed.replace(changed.find("<tr><td>GMS</td>"), 0, "<tr><td>YouGov</td><td>14.03.2024</td><td>41 %</td><td>8 %</td></tr>");
  support::write_file_atomically(dir.path() / run.raw_copy(0), changed);
  support::Database db(runtime_paths_for(dir.path()).database_path);
  EXPECT_EQ(build_observation_raw_rows(runtime_paths_for(dir.path()), db).size(), 4u);
  fs::remove(dir.path() / run.raw_copy(1));
  EXPECT_EQ(build_observation_raw_rows(runtime_paths_for(dir.path()), db), Json::object());
}

class MirrorRawRows : public testing::MirrorSiteTest {
 protected:
  void scrape() {
    scrape::ScrapeOptions options;
    options.clock = &clock;
    options.report = nullptr;
    scrape::run_scrape(paths.data_dir, site(), options);
  }
  Json raw_rows() {
    support::Database db(paths.database_path);
    return build_observation_raw_rows(paths, db);
  }
  // The database as an earlier version wrote it, without the recorded sources.
  void forget_sources() { support::Database(paths.database_path).exec("DROP TABLE observation_sources"); }

  testing::TempDir dir;
  testing::RecordingClock clock;
  RuntimePaths paths = runtime_paths_for(dir.path());
};

// The recorded sources are a query over the raw cells; the stored pages, read again as an
// older database needs them, give the very same map.
TEST_F(MirrorRawRows, TheRecordedSourcesGiveTheRowsThatTheStoredPagesGive) {
  scrape();
  const Json recorded = raw_rows();
  EXPECT_GT(recorded.size(), 30u);
  // The copies play no part any more.
  fs::remove_all(paths.data_dir / "raw_html");
  EXPECT_EQ(raw_rows(), recorded);

  scrape();
  const Json again = raw_rows();
  forget_sources();
  EXPECT_EQ(raw_rows(), again) << "an older database reads its stored pages";
}

// A page kept from an older database has no recorded sources: its observations are found in
// the stored copy, the others by their recorded rows.
TEST_F(MirrorRawRows, ObservationsKeptFromAnOlderDatabaseAreFoundInTheirStoredCopies) {
  scrape();
  forget_sources();
  mirror().fail_with(touch("/umfragen/forsa.htm"), 503);
  scrape();
  support::Database db(paths.database_path);
  const auto unrecorded = db.query(
      "SELECT o.observation_id FROM poll_observations o WHERE o.url LIKE '%/forsa.htm' AND NOT EXISTS "
      "(SELECT 1 FROM observation_sources s WHERE s.observation_id = o.observation_id)");
  ASSERT_FALSE(unrecorded.empty());
  const Json mixed = raw_rows();
  for (const support::Row& row : unrecorded) {
    EXPECT_TRUE(mixed.contains(std::to_string(std::get<std::int64_t>(row[0])))) << std::get<std::int64_t>(row[0]);
  }
  forget_sources();
  EXPECT_EQ(raw_rows(), mixed);
}

// Over the whole mirror every observation read from a row gets that row: its metadata cells are
// all among the row's cells. The overview columns get none.
TEST_F(MirrorRawRows, EveryRowObservationGetsTheRowItsMetadataCameFrom) {
  scrape();
  const Json map = raw_rows();
  support::Database db(paths.database_path);
  std::size_t rows = 0;
  for (const support::Row& row :
       db.query("SELECT observation_id, row_index, raw_meta_json FROM poll_observations WHERE publication_date IS NOT NULL")) {
    const std::string id = std::to_string(std::get<std::int64_t>(row[0]));
    if (std::get<std::int64_t>(row[1]) < 0) {
      EXPECT_FALSE(map.contains(id)) << id;
      continue;
    }
    ++rows;
    ASSERT_TRUE(map.contains(id)) << id;
    const Cells cells = map[id].get<Cells>();
    const Json meta = support::parse_json(std::get<std::string>(row[2])).value_or(Json::object());
    for (const auto& [column, text] : meta.items()) {
      if (!text.is_string() || text.get<std::string>().empty()) continue;
      EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const std::string& cell) {
        return cell.find(text.get<std::string>()) != std::string::npos;
      })) << id << " " << column << ": " << text;
    }
  }
  EXPECT_EQ(map.size(), rows);
  EXPECT_GT(rows, 30u);
}

}  // namespace
}  // namespace stimmwaage::cache
