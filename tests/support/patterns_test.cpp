#include "support/patterns.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace stimmwaage::support {
namespace {

std::vector<std::string> texts(const std::vector<Match>& matches) {
  std::vector<std::string> out;
  for (const Match& match : matches) out.emplace_back(match.text());
  return out;
}

std::vector<std::size_t> starts(const std::vector<Match>& matches) {
  std::vector<std::size_t> out;
  for (const Match& match : matches) out.push_back(match.begin());
  return out;
}

TEST(Pattern, NamedGroupsInBothSyntaxesAndAbsentOptionalGroups) {
  const Pattern pattern(R"((?P<day>\d{1,2})\.(?:(?<month>\d{1,2})\.)?x)");
  const std::string subject = "Feld 12.x und 3.4.x";

  const auto first = pattern.search(subject);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->begin(), 5u);
  EXPECT_EQ(first->end(), 9u);
  EXPECT_EQ(first->text(), "12.x");
  EXPECT_EQ(first->group("day"), "12");
  EXPECT_EQ(first->group("month"), std::nullopt);
  EXPECT_EQ(first->group(2), std::nullopt);
  EXPECT_EQ(first->group(0), "12.x");
  EXPECT_EQ(first->group(7), std::nullopt);
  EXPECT_EQ(first->group("year"), std::nullopt);

  const auto second = pattern.search(subject, first->end());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->group("day"), "3");
  EXPECT_EQ(second->group("month"), "4");
}

TEST(Pattern, EmptyGroupIsPresentNotAbsent) {
  const Pattern pattern("a(b*)c");
  const auto match = pattern.search("ac");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->group(1), std::string_view());
}

TEST(Pattern, ClassesAndBoundariesAreUnicodeAware) {
  // No-break space, em space and narrow no-break space are whitespace.
  EXPECT_TRUE(Pattern(R"(^5\s%$)").contains("5\u00a0%"));
  EXPECT_TRUE(Pattern(R"(^a\s+b$)").contains("a\u2003\u202fb"));
  // Arabic-Indic and Devanagari digits are digits.
  EXPECT_EQ(Pattern(R"(\d+)").search("Nr. \u0663\u0664")->text(), "\u0663\u0664");
  EXPECT_TRUE(Pattern(R"(^\d$)").contains("\u0967"));
  // An umlaut is a word character, so no boundary falls inside "Wähler".
  EXPECT_EQ(Pattern(R"(\b\w+\b)").search("Nichtwähler/Unentschl.")->text(), "Nichtwähler");
  EXPECT_FALSE(Pattern(R"(\bhler\b)").contains("Wähler"));
  // A dot stands for one character, not one byte.
  EXPECT_TRUE(Pattern("^.$").contains("ß"));
}

TEST(Pattern, InvalidUtf8InTheSubjectNeverFailsASearch) {
  const std::string subject = "ab\xff\xfe cd \xc3 12 \xe2\x82";
  EXPECT_EQ(Pattern(R"(\d+)").search(subject)->text(), "12");
  EXPECT_EQ(texts(Pattern(R"(\w+)").find_all(subject)), (std::vector<std::string>{"ab", "cd", "12"}));
  EXPECT_FALSE(Pattern("b.c").contains("b\xff" "c"));
  EXPECT_EQ(Pattern(R"(\xff)").search(subject), std::nullopt);
  EXPECT_EQ(Pattern("x").replace_all("\xffx\xfe", "y"), "\xffy\xfe");
  // A start offset inside a character is accepted too.
  EXPECT_EQ(Pattern(R"(\d)").search("ä1", 1)->text(), "1");
}

TEST(Pattern, FlagsSelectCaselessMultilineAndDotall) {
  EXPECT_TRUE(Pattern("\\btom\\b", PATTERN_CASELESS).contains("Methode TOM"));
  EXPECT_FALSE(Pattern("\\btom\\b").contains("Methode TOM"));
  EXPECT_TRUE(Pattern("grüne", PATTERN_CASELESS).contains("GRÜNE"));
  EXPECT_TRUE(Pattern("^b", PATTERN_MULTILINE).contains("a\nb"));
  EXPECT_FALSE(Pattern("^b").contains("a\nb"));
  EXPECT_TRUE(Pattern("a.b", PATTERN_DOTALL).contains("a\nb"));
  EXPECT_FALSE(Pattern("a.b").contains("a\nb"));
}

TEST(Pattern, FullMatchMustCoverTheWholeText) {
  const Pattern digits(R"(\d+)");
  EXPECT_TRUE(digits.full_match("1502"));
  EXPECT_FALSE(digits.full_match("1502a"));
  EXPECT_FALSE(digits.full_match("a1502"));
  // The end anchor makes the alternation backtrack into the longer branch.
  EXPECT_EQ(Pattern("a|ab").full_match("ab")->text(), "ab");
}

TEST(Pattern, LookBehindSeesTextBeforeTheStartOffset) {
  const Pattern pattern(R"((?<!\d)\d{3}(?!\d))");
  EXPECT_EQ(pattern.search("1234 567")->text(), "567");
  EXPECT_EQ(pattern.search("1234", 1), std::nullopt);
}

TEST(Pattern, FindAllStepsPastEmptyMatchesByWholeCharacters) {
  const auto around_x = Pattern("x*").find_all("axb");
  EXPECT_EQ(texts(around_x), (std::vector<std::string>{"", "x", "", ""}));
  EXPECT_EQ(starts(around_x), (std::vector<std::size_t>{0, 1, 2, 3}));

  // "ä" takes two bytes: the empty matches fall on character boundaries only.
  EXPECT_EQ(starts(Pattern("").find_all("äb")), (std::vector<std::size_t>{0, 2, 3}));
  // Invalid bytes are stepped over without being split or lost.
  EXPECT_EQ(Pattern("").replace_all("a\xff" "b", "-"), "-a\xff-b-");
  EXPECT_TRUE(Pattern("").find_all("").size() == 1);
  EXPECT_TRUE(Pattern("z").find_all("abc").empty());
  EXPECT_EQ(texts(Pattern(R"(\d+(?:,\d+)?\s*%)").find_all("CDU 30 %, SPD 15,5% FW 3")),
            (std::vector<std::string>{"30 %", "15,5%"}));
}

TEST(Pattern, ReplaceAllInsertsTheReplacementLiterally) {
  EXPECT_EQ(Pattern("x*").replace_all("axb", "-"), "-a--b-");
  EXPECT_EQ(Pattern("").replace_all("äb", "-"), "-ä-b-");
  EXPECT_EQ(Pattern(R"((\d))").replace_all("a1b2", "$1\\"), "a$1\\b$1\\");
  EXPECT_EQ(Pattern(R"(\s+)").replace_all("a \u00a0 b\n\tc", " "), "a b c");
  EXPECT_EQ(Pattern("q").replace_all("abc", "-"), "abc");
}

TEST(Pattern, CatastrophicBacktrackingEndsAsNoMatch) {
  const Pattern pattern("(a+)+$");
  const std::string subject = std::string(5000, 'a') + "b";
  EXPECT_EQ(pattern.search(subject), std::nullopt);
  EXPECT_TRUE(pattern.find_all(subject).empty());
  EXPECT_EQ(pattern.replace_all(subject, "-"), subject);
}

TEST(Pattern, DeepRepetitionOnALongTextStillMatches) {
  std::string subject = "1";
  for (int i = 0; i < 30000; ++i) subject += ".000";
  const auto match = Pattern(R"((?<!\d)(\d{1,3}(?:[.\s]\d{3})+)(?!\d))").search(subject);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->text().size(), subject.size());
}

TEST(Pattern, CompileErrorsThrowWithPositionAndReason) {
  try {
    Pattern broken("ab(c");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("offset 4"), std::string::npos) << message;
    EXPECT_NE(message.find("missing closing parenthesis"), std::string::npos) << message;
  }
  EXPECT_THROW(Pattern("(?<name>a)(?<name>b)"), std::invalid_argument);
}

TEST(Pattern, MovedPatternKeepsWorkingAndSearchesRunConcurrently) {
  Pattern original(R"((?<num>\d+)\s*%)");
  const Pattern pattern(std::move(original));
  std::vector<std::thread> threads;
  std::vector<int> found(8, 0);
  for (std::size_t t = 0; t < found.size(); ++t) {
    threads.emplace_back([&pattern, &found, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string text = "SPD " + std::to_string(i) + " %";
        const auto match = pattern.search(text);
        if (match && match->group("num") == std::to_string(i)) ++found[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : found) EXPECT_EQ(count, 2000);
}

TEST(DigitsValue, ReadsDigitsOfAnyScriptAndRejectsTheRest) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"1502", 1502},
      {"007", 7},
      {"\u0661\u0665\u0660\u0662", 1502},   // Arabic-Indic
      {"\u06f1\u06f2", 12},                 // Extended Arabic-Indic
      {"\u0967\u0968", 12},                 // Devanagari
      {"\uff13", 3},                        // full-width
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {std::string(400, '9'), std::nullopt},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {" 1", std::nullopt},
      {"\u00b2", std::nullopt},             // superscript two is not a decimal digit
      {"1\xff", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(digits_value(c.text), c.value) << c.text;
}

TEST(AsciiDigits, RewritesDigitsOfAnyScriptWithoutALengthLimit) {
  EXPECT_EQ(ascii_digits("\u0663\u0664\u0967"), "341");
  EXPECT_EQ(ascii_digits(std::string(400, '9')), std::string(400, '9'));
  EXPECT_EQ(ascii_digits("007"), "007");
  EXPECT_EQ(ascii_digits(""), std::nullopt);
  EXPECT_EQ(ascii_digits("3,5"), std::nullopt);
  EXPECT_EQ(ascii_digits("\xd9"), std::nullopt);
}

}  // namespace
}  // namespace stimmwaage::support
