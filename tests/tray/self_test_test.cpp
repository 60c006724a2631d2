/*
 * Runs the self test on a temporary folder and compares the JSON file it leaves in the cache
 * folder with the expected text.
 */
#include "tray/self_test.hpp"

#include <gtest/gtest.h>

#include "cache/store/runtime_paths.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::tray {
namespace {

TEST(SelfTest, WritesSevenMembersInAsciiWithLowercaseEscapesAndSurrogatePairs) {
  stimmwaage::testing::TempDir temp;
  // A folder name with an umlaut, a character beyond U+FFFF and a backslash.
  const auto root = temp.path() / "Wähler \xF0\x9F\x97\xB3 a\\b";
  const auto paths = cache::runtime_paths_for(root);
  std::filesystem::create_directories(paths.cache_dir);
  std::filesystem::create_directories(paths.data_dir);
  // Only the database file is created, so database_exists is true and manifest_exists false.
  support::write_file_atomically(paths.database_path, "x");

  write_self_test(paths);

  // U+1F5F3 less 0x10000 is 0xF5F3; its upper ten bits 0x3D give d83d, its lower ten 0x1F3 give
  // ddf3. The temp path is inserted unescaped, so it must hold no character that needs escaping.
  const std::string root_text = temp.path().string() + "/W\\u00e4hler \\ud83d\\uddf3 a\\\\b";
  const std::string expected = "{\n"
                               "  \"ok\": true,\n"
                               "  \"app_dir\": \"" + root_text + "\",\n"
                               "  \"data_dir\": \"" + root_text + "/data\",\n"
                               "  \"site_dir\": \"" + root_text + "/site\",\n"
                               "  \"manifest_exists\": false,\n"
                               "  \"database_exists\": true,\n"
                               "  \"scraper_import_ok\": true\n"
                               "}";
  EXPECT_EQ(support::read_file(paths.cache_dir / "self_test.json"), expected);
}

}  // namespace
}  // namespace stimmwaage::tray
