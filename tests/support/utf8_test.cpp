/*
 * Checks UTF-8 handling in three steps: judging whether a text is well formed, replacing its
 * broken parts, and reading one character at an offset. The last two measure a broken sequence
 * alike: the cut-off E2 82 is replaced once and read with length 2. Broken input is written as
 * byte escapes, so it does not depend on the encoding of the source.
 */
#include "support/utf8.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

TEST(Utf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("W\xC3\xBCrttemberg"));
  // Ends with U+10FFFF, the highest code point; the next value up, F4 90 80 80, is among the bad
  // texts.
  EXPECT_TRUE(is_valid_utf8("\xE2\x80\xA8 \xF0\x9F\x97\xB3 \xF4\x8F\xBF\xBF"));
  // In order: a lead byte alone, a continuation byte alone, two overlong slashes, the surrogate
  // U+D800, a value beyond U+10FFFF, a byte that UTF-8 does not use, and a sequence cut off by the
  // end.
  const char* bad[] = {"\xC3", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "ab\xE2\x82"};
  for (const char* text : bad) EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(Utf8, ReplacesEachMaximalSubpartByOneReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"ok", "ok"},
      {"a\xFF" "b", "a" + FFFD + "b"},
      // A truncated three-byte sequence is one subpart.
      {"\xE2\x82" "x", FFFD + "x"},
      // Overlong and surrogate lead bytes make every byte its own subpart.
      {"\xC0\xAF", FFFD + FFFD},
      {"\xED\xA0\x80", FFFD + FFFD + FFFD},
      {"\xF0\x9F\x97", FFFD},
      {"\xF0\x9F\x97\xB3", "\xF0\x9F\x97\xB3"},
      {"\xC3\xBC\xC3", "\xC3\xBC" + FFFD},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(replace_invalid_utf8(input), expected) << input;
}

TEST(Utf8, ReadsTheCharacterAtAnOffsetWithoutLookingPastTheText) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::size_t length;
    // Empty for a broken sequence, whose length still tells how many bytes it takes up.
    std::optional<char32_t> code_point;
  };
  const Case cases[] = {
      {"a", 0, 1, U'a'},
      {"W\xC3\xBC", 1, 2, U'\u00FC'},
      {"x\xF0\x9F\x97\xB3", 1, 4, U'\U0001F5F3'},
      {"\xE2\x82" "x", 0, 2, std::nullopt},
      // The text ends inside the sequence: only its own bytes are taken.
      {std::string("\xE2\x82\xAC", 3).substr(0, 2), 0, 2, std::nullopt},
      {"\xFF", 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const Utf8Character character = utf8_character_at(c.text, c.offset);
    EXPECT_EQ(character.length, c.length) << c.text;
    EXPECT_EQ(character.code_point, c.code_point) << c.text;
  }
}

}  // namespace
}  // namespace stimmwaage::support
