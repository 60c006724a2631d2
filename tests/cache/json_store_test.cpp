/*
 * Checks that read_json and write_json treat a store file byte for byte, each test working in its
 * own TempDir. A missing file or text that does not parse yields the caller's fallback, while a
 * path that cannot be read as a file or bytes that are not UTF-8 throw. The helpers write and read
 * in binary mode, so encoding and line ends are compared exactly.
 */
#include "cache/store/json_store.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test reads it.
void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class JsonStoreTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  const Json fallback = Json{{"entries", Json::array()}};
};

TEST_F(JsonStoreTest, MissingOrUnparsableFileGivesTheFallbackUnchanged) {
  // The byte-order mark case holds a valid object after its three bytes and still counts as
  // unparsable.
  const std::pair<const char*, const char*> cases[] = {
      {"empty", ""},
      {"open brace", "{"},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}"},
      {"trailing text", "{} x"},
  };
  EXPECT_EQ(read_json(dir / "missing.json", fallback), fallback);
  EXPECT_EQ(read_json(dir / "no-folder" / "missing.json", fallback), fallback);
  for (const auto& [name, text] : cases) {
    put(dir / "store.json", text);
    EXPECT_EQ(read_json(dir / "store.json", fallback), fallback) << name;
  }
}

TEST_F(JsonStoreTest, ValidFileIsParsedWithMembersInFileOrder) {
  put(dir / "store.json", R"({"z": 1, "a": [true, null], "land": "Thüringen"})");
  const Json value = read_json(dir / "store.json", fallback);
  // z stays ahead of a, so parsing must not sort the names.
  EXPECT_EQ(value.dump(), R"({"z":1,"a":[true,null],"land":"Thüringen"})");
}

TEST_F(JsonStoreTest, UnreadableFileOrInvalidUtf8IsAnError) {
  fs::create_directory(dir / "folder.json");
  EXPECT_THROW(read_json(dir / "folder.json", fallback), std::exception);
  // The text up to and including Th takes 12 bytes, so the lone FC is byte 13.
  put(dir / "latin1.json", "{\"land\": \"Th\xFCringen\"}");
  // The error names the file and the first byte that is not UTF-8, counted from 1.
  EXPECT_THAT([&] { read_json(dir / "latin1.json", fallback); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  (dir / "latin1.json").string() + ": kein gültiges UTF-8 (Byte 13)"));
}

TEST_F(JsonStoreTest, WrittenTextIsIndentedUtf8WithoutEscapesOrFinalLineBreak) {
  Json value;
  value["land"] = "Baden-Württemberg";
  value["werte"] = Json::array({1, 4.9});
  value["leer"] = Json::object();
  value["liste"] = Json::array();
  // Neither folder exists yet, so write_json has to create both.
  const fs::path path = dir / "new" / "folder" / "status.json";
  write_json(path, value);
  const std::string nl(support::LINE_END);
  EXPECT_EQ(bytes_of(path), "{" + nl + "  \"land\": \"Baden-W\xC3\xBCrttemberg\"," + nl + "  \"werte\": [" + nl +
                                "    1," + nl + "    4.9" + nl + "  ]," + nl + "  \"leer\": {}," + nl +
                                "  \"liste\": []" + nl + "}");
  EXPECT_EQ(read_json(path, fallback), value);
  // The shorter text must replace the longer one completely; leftover bytes would show in the
  // comparison.
  write_json(path, Json::array());
  EXPECT_EQ(bytes_of(path), "[]");
}

}  // namespace
}  // namespace stimmwaage::cache
