/*
 * Checks SHA-256 digests of bytes in memory against known values, then uses sha256_bytes as the
 * reference for files in a temporary directory. For a path, a missing file gives no value, while
 * something that exists but cannot be read as a file throws.
 */
#include "support/digest.hpp"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::support {
namespace {

constexpr const char* EMPTY_DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256Bytes, MatchesKnownDigests) {
  EXPECT_EQ(sha256_bytes(""), EMPTY_DIGEST);
  EXPECT_EQ(sha256_bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The explicit length keeps the NUL byte; the bare literal would count as empty text.
  EXPECT_EQ(sha256_bytes(std::string("\0", 1)), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(Sha256File, EqualsTheDigestOfTheBytesAcrossChunkBoundaries) {
  testing::TempDir dir;
  std::mt19937 random(7);
  // The extra 17 bytes make the last read a short one for any chunk size that is a larger power of
  // two.
  std::string bytes(3 * 1048576 + 17, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  write_file_atomically(dir / "big.bin", bytes);
  write_file_atomically(dir / "empty.bin", "");
  EXPECT_EQ(sha256_file(dir / "big.bin"), sha256_bytes(bytes));
  EXPECT_EQ(sha256_file(dir / "empty.bin"), EMPTY_DIGEST);
}

TEST(Sha256File, GivesNoValueForMissingPathsAndThrowsForUnreadableOnes) {
  testing::TempDir dir;
  EXPECT_EQ(sha256_file(dir / "missing.html"), std::nullopt);
  // The link exists but its target does not, which counts as missing.
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  EXPECT_EQ(sha256_file(dir / "dangling"), std::nullopt);
  EXPECT_THROW(sha256_file(dir.path()), std::system_error);
}

}  // namespace
}  // namespace stimmwaage::support
