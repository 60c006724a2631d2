/*
 * Checks the functions that turn raw poll page text into clean strings, party codes, percentages,
 * dates, fieldwork periods and sample sizes. Most tests run a table of input and expected result
 * through one function and print the input on a mismatch. Cleaning is also compared with a slower
 * reference on generated texts. The last tests feed the readers broken UTF-8 and very long texts,
 * where a reader that finds no usable value must return an empty result instead of throwing.
 */
#include "scrape/text_parsing.hpp"
#include "support/patterns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include <optional>
#include <string>
#include <vector>

namespace stimmwaage::scrape {
namespace {

using Text = std::optional<std::string>;

TEST(CleanText, ReplacesSpecialCharactersAndCollapsesWhitespace) {
  struct Case {
    std::optional<std::string> input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, ""},
      {"nan", ""},
      {"NaN", "NaN"},
      {" nan ", "nan"},
      {"   ", ""},
      {"", ""},
      {"33,5\u00a0%", "33,5 %"},
      {"33,5\u202f%", "33,5 %"},
      {"Sonst\u00adige", "Sonstige"},
      {"\u22122", "-2"},
      {"10.\u201314.03.", "10.\u201314.03."},
      {"a\u2014b", "a\u2014b"},
      {"a  \n b", "a b"},
      {"a\r\nb", "a b"},
      {"Wähler\u2019s", "Wähler's"},
      {"\t x\u2003\u3000y \u2028", "x y"},
      {"a \u00a0\u00ad b", "a b"},
      {"a\xff  b\xc3", "a\xff b\xc3"},
  };
  for (const Case& c : cases) {
    // The conversion is spelled out because a string view and nullopt have no common type in a
    // conditional expression. The view points into the case, which outlives the call.
    const std::optional<std::string_view> input =
        c.input ? std::optional<std::string_view>(*c.input) : std::nullopt;
    EXPECT_EQ(clean_text(input), c.expected) << c.input.value_or("<none>");
  }
}

// Cleaning replaces a few characters and then makes every run of white space one space; the
// quick paths must give what those replacements and the white space pattern give.
TEST(CleanText, GivesWhatTheReplacementsAndTheWhiteSpacePatternGiveForAnyMixOfSpacesAndMarks) {
  const support::Pattern runs(R"(\s+)");
  const auto reference = [&](std::string text) {
    for (const auto& [from, to] : {std::pair{"\u00a0", " "}, {"\u202f", " "}, {"\u00ad", ""}, {"\r", " "},
                                   {"\n", " "}, {"\u2212", "-"}, {"\u2019", "'"}}) {
      replace_every(text, from, to);
    }
    return strip_chars(runs.replace_all(text, " "));
  };
  // Beside real white space the list has characters that share lead bytes with it, such as U+2013
  // and U+200B, and cut-off sequences. Neighbouring pieces can combine: "\xe2\x80" followed by
  // "\x80" forms U+2000, which is itself a space.
  const std::vector<std::string> pieces = {
      " ", "  ", "\t", "\n", "\r", "\v", "\f", "\x1c", "\x01", "x", "12,5", "%", "\u00a0", "\u202f", "\u00ad",
      "\u2212", "\u2019", "\u2013", "\u2022", "\u20ac", "\u2003", "\u200a", "\u200b", "\u2028", "\u205f", "\u3000",
      "\u3001", "\u0085", "\u00b7", "\u1680", "\u180e", "\u1e9e", "\u00e4", "\xe2\x80", "\xc2", "\xe3", "\x80",
      "\xff", "nan"};
  // The fixed seed makes every run produce the same texts, so a failure can be repeated. The
  // unsigned arithmetic wraps at 32 bits by definition.
  std::uint32_t seed = 19;
  for (int text_number = 0; text_number < 20000; ++text_number) {
    std::string text;
    seed = seed * 1664525u + 1013904223u;
    // The top four bits give 0 to 15, so a text has 1 to 16 pieces and is never empty.
    const int length = static_cast<int>(seed >> 28) + 1;
    for (int piece = 0; piece < length; ++piece) {
      seed = seed * 1664525u + 1013904223u;
      // The lowest bits of such a generator repeat after a few steps, so they are shifted out
      // before the remainder picks a piece.
      text += pieces[(seed >> 8) % pieces.size()];
    }
    // The reference knows nothing of the missing-value word: it would return "nan" where
    // clean_text returns an empty string.
    if (text == "nan") continue;
    // Stops at the first mismatch instead of reporting thousands, and prints control characters
    // and broken bytes in escaped form.
    ASSERT_EQ(clean_text(text), reference(text)) << "text: " << ::testing::PrintToString(text);
  }
}

TEST(StripAccentsForCode, FoldsUmlautsAndSharpSOnly) {
  EXPECT_EQ(strip_accents_for_code("Ärger Öl Übel äöü Straße"), "AErger OEl UEbel aeoeue StraSSe");
  // Accents other than the umlauts stay, and so does the capital sharp s, although the small one
  // becomes "SS".
  EXPECT_EQ(strip_accents_for_code("Café ẞ"), "Café ẞ");
  EXPECT_EQ(strip_accents_for_code(""), "");
}

TEST(NormalizeParty, MapsHeadingsToPartyCodes) {
  struct Case {
    std::string heading;
    std::string code;
  };
  // Suffixes such as ".1" are dropped, as in "Nichtwähler/Unentschl..1", and spelling variants
  // meet in one code whatever their case. Headings without an alias become upper case with umlauts
  // folded and punctuation removed, so "CDU (Umfrage)" gives "CDU UMFRAGE". "AfD" keeps its mixed
  // case. A heading with nothing usable, such as "%&!", gives an empty code.
  const std::vector<Case> cases = {
      {"CDU.1", "CDU"},
      {"CDU/CSU.2", "CDU/CSU"},
      {"LINKE.PDS", "LINKE"},
      {"Nichtwähler/Unentschl.", "NICHTWAEHLER_UNENTSCHLOSSEN"},
      {"Nichtwähler/ Unentschl.", "NICHTWAEHLER_UNENTSCHLOSSEN"},
      {"Nichtwähler/Unentschl..1", "NICHTWAEHLER_UNENTSCHLOSSEN"},
      {"Sonstige", "SONSTIGE"},
      {"Sonstige.1", "SONSTIGE"},
      {"Sonst.", "SONSTIGE"},
      {"sonstige Parteien", "SONSTIGE"},
      {"Bündnis 90/Die Grünen", "GRUENE"},
      {"BÜNDNIS 90/DIE GRÜNEN", "GRUENE"},
      {"Grüne", "GRUENE"},
      {"B90/Grüne", "GRUENE"},
      {"GAL", "GRUENE"},
      {"Die Linke.", "LINKE"},
      {"Die Linke.1", "LINKE"},
      {"Freie Wähler", "FW"},
      {"Union", "CDU/CSU"},
      {"CDU / CSU", "CDU/CSU"},
      {"AfD", "AfD"},
      {"AFD", "AfD"},
      {"afd", "AfD"},
      {"ödp", "OEDP"},
      {"SPD\u00a0", "SPD"},
      {"Die PARTEI", "DIE PARTEI"},
      {"Volt", "VOLT"},
      {"Straße", "STRASSE"},
      {"CDU (Umfrage)", "CDU UMFRAGE"},
      {"..CDU..", "CDU"},
      {"Wähler\u00adgruppe", "WAEHLERGRUPPE"},
      {"", ""},
      {"nan", ""},
      {"   ", ""},
      {"%&!", ""},
      {"Grüne\xff", "GRUENE"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_party(c.heading), c.code) << c.heading;
}

TEST(NormalizeParty, EveryAliasHeadingGivesItsOwnCode) {
  // Guards against an alias that the normalisation steps change so much that it no longer finds
  // its own entry, or that another entry catches first.
  for (const auto& [heading, code] : PARTY_ALIASES) EXPECT_EQ(normalize_party(heading), code) << heading;
  // Pins both ends of the table, so that reordering its entries does not go unnoticed.
  EXPECT_EQ(PARTY_ALIASES.front().first, "CDU / CSU");
  EXPECT_EQ(PARTY_ALIASES.back().first, "Nichtwähler/Unentschl.");
}

TEST(ParsePercent, ReadsTheFirstPercentage) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // The number must be directly followed by the percent sign, with white space allowed between, so
  // "1,5,6 %" gives 5.6 and "5,%" gives nothing. Digits of other scripts count too. A value too
  // small for a double becomes 0.0, whereas 400 nines exceed its range and give no value; 300
  // nines still fit and round to 1e300.
  const std::vector<Case> cases = {
      {"33,5 %", 33.5},
      {"7%", 7.0},
      {"5,0 %", 5.0},
      {"30  %", 30.0},
      {"12 % ", 12.0},
      {"5,%", std::nullopt},
      {"ca. 4.9%", 4.9},
      {"5\u00a0%", 5.0},
      {"<1 %", 1.0},
      {"CDU 30 %, SPD 15 %", 30.0},
      {"1,5,6 %", 5.6},
      {"\u0663\u0664,\u0665 %", 34.5},
      {"\xff" "12 %", 12.0},
      {"0," + std::string(400, '0') + "1 %", 0.0},
      {std::string(300, '9') + " %", 1e300},
      {"12", std::nullopt},
      {"k. A.", std::nullopt},
      {"%", std::nullopt},
      {"", std::nullopt},
      {std::string(400, '9') + " %", std::nullopt},
      {std::string(400, '9') + ",5 %", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_percent(c.text), c.value) << c.text;
}

TEST(ParseDate, ReadsTheFirstDayFirstDateWhenItIsACalendarDate) {
  struct Case {
    std::string text;
    Text iso;
  };
  // The pattern is not tied to word edges: "112.03.20245" contains "12.03.2024" and gives that
  // date. The first text of the right shape decides alone, so an impossible "31.02.2024" gives
  // nothing even when a real date follows. Day and month may have one digit, but the year needs
  // four and must not be 0000.
  const std::vector<Case> cases = {
      {"12.03.2024", "2024-03-12"},
      {"Forsa (12.3.2024)", "2024-03-12"},
      {"1.1.2000", "2000-01-01"},
      {"29.02.2024", "2024-02-29"},
      {"31.12.9999", "9999-12-31"},
      {"5.6.0042", "0042-06-05"},
      {"112.03.20245", "2024-03-12"},
      {"\u0661\u0662.\u0660\u0663.\u0662\u0660\u0662\u0664", "2024-03-12"},
      {"31.02.2024", std::nullopt},
      {"29.02.2023", std::nullopt},
      {"31.02.2024 und 01.03.2024", std::nullopt},
      {"0.1.2024", std::nullopt},
      {"1.13.2024", std::nullopt},
      {"01.01.0000", std::nullopt},
      {"12.03.24", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date(c.text), c.iso) << c.text;
}

TEST(InferYear, TakesTheFirstWholeWordYearOfTheFirstTextThatHasOne) {
  EXPECT_EQ(infer_year({"Umfrage 2024"}), 2024);
  // A text without a year is passed over, and the search ends at the first hit, so 2020 is not
  // reached.
  EXPECT_EQ(infer_year({"keine", "Stand 1998", "2020"}), 1998);
  EXPECT_EQ(infer_year({"2023", "2024"}), 2023);
  EXPECT_EQ(infer_year({"10.03.2024"}), 2024);
  // Digits or letters touching the number disqualify it, as in "12024" and "Jahr2024", and 1899
  // and 2124 lie outside the accepted years. A dot does count as a word edge, which is why
  // "10.03.2024" above works.
  EXPECT_EQ(infer_year({"12024", "2124", "1899", "Jahr2024"}), std::nullopt);
  EXPECT_EQ(infer_year({}), std::nullopt);
}

TEST(ParseFieldwork, ReadsDayRangesAgainstTheReferenceYear) {
  struct Case {
    std::string text;
    Text publication_date;
    Text start;
    Text end;
  };
  // A year attached to the end date wins over the publication date; otherwise the publication year
  // is used, and without a publication date a year found in the text. With "28.12.–03.01."
  // published on 2025-01-10 the end falls in 2025 and the start moves back to 2024. Start and end
  // are given together or not at all: an impossible day such as 29.02. in 2023, or a start that
  // would fall in year 0, empties both.
  const std::vector<Case> cases = {
      {"12.–14.03.", "2024-03-20", "2024-03-12", "2024-03-14"},
      {"12.-14.03.", "2024-03-20", "2024-03-12", "2024-03-14"},
      {"12. – 14.03.", "2024-03-20", "2024-03-12", "2024-03-14"},
      {"28.02.–03.03.", "2024-03-05", "2024-02-28", "2024-03-03"},
      {"28.12.–03.01.", "2025-01-10", "2024-12-28", "2025-01-03"},
      {"28.12.–03.01.2025", "2025-01-10", "2025-12-28", "2025-01-03"},
      {"15.–18.12.", "2025-01-08", "2025-12-15", "2025-12-18"},
      {"12.03.–14.03.2024", std::nullopt, "2024-03-12", "2024-03-14"},
      {"10.–14.3.2024", std::nullopt, "2024-03-10", "2024-03-14"},
      {"10.–14.3.2024", "2023-01-01", "2024-03-10", "2024-03-14"},
      // A year after a space is no end year, but it can still be the text's reference year.
      {"12.–14.03. 2024", std::nullopt, "2024-03-12", "2024-03-14"},
      {"12.–14.03. 2024", "2023-05-01", "2023-03-12", "2023-03-14"},
      {"Umfrage 2024: 12.–14.03.", std::nullopt, "2024-03-12", "2024-03-14"},
      {"T • 1.502 10.03.–14.03.", "2024-03-20", "2024-03-10", "2024-03-14"},
      {"28.–29.02.", "2024-03-01", "2024-02-28", "2024-02-29"},
      {"28.–29.02.", "2023-03-01", std::nullopt, std::nullopt},
      {"12.–14.03.", std::nullopt, std::nullopt, std::nullopt},
      {"12.–14.03.", "", std::nullopt, std::nullopt},
      {"14.03.2024", "2024-03-20", std::nullopt, std::nullopt},
      {"10.03.2024 – 14.03.2024", "2024-03-20", std::nullopt, std::nullopt},
      {"10.03. bis 14.03.", "2024-03-20", std::nullopt, std::nullopt},
      {"10.03.\u201414.03.", "2024-03-20", std::nullopt, std::nullopt},
      {"31.–32.03.", "2024-03-20", std::nullopt, std::nullopt},
      {"28.12.–03.01.", "0001-01-05", std::nullopt, std::nullopt},
      {"", "2024-03-20", std::nullopt, std::nullopt},
      {"12.–14.03.", "unbekannt", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> publication =
        c.publication_date ? std::optional<std::string_view>(*c.publication_date) : std::nullopt;
    const Fieldwork period = parse_fieldwork(c.text, publication);
    EXPECT_EQ(period.start, c.start) << c.text << " / " << c.publication_date.value_or("<none>");
    EXPECT_EQ(period.end, c.end) << c.text << " / " << c.publication_date.value_or("<none>");
  }
}

TEST(ParseSampleAndMethod, ReadsTheFirstSampleSizeAndMethodCode) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> sample_size;
    Text method;
  };
  // A sample size is either 4 to 6 plain digits or digits grouped in threes, so "12" and "1234567"
  // give nothing. The grouped number in the last case is larger than std::int64_t can hold and is
  // left out instead of wrapping. A method code must be a whole word: the "o" of "online" is none,
  // and "F 1502 T" takes the first one.
  const std::vector<Case> cases = {
      {"T • 1.502", 1502, "T"},
      {"O • 1.000.000", 1000000, "O"},
      {"CATI - 1.234", 1234, "CATI"},
      {"cawi•2.000", 2000, "CAWI"},
      {"tom", std::nullopt, "TOM"},
      {"F 1502 T", 1502, "F"},
      {"T\u00a01.502", 1502, "T"},
      {"2 001", 2001, std::nullopt},
      {"1 502", 1502, std::nullopt},
      {"1502", 1502, std::nullopt},
      {"123456", 123456, std::nullopt},
      {"\u0661\u0665\u0660\u0662", 1502, std::nullopt},
      {"ca. 1.500 Befragte (Telefon)", 1500, std::nullopt},
      {"10.03.–14.03.2024", 2024, std::nullopt},
      {"12", std::nullopt, std::nullopt},
      {"1234567", std::nullopt, std::nullopt},
      {"Forsa", std::nullopt, std::nullopt},
      {"online", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"1.000.000.000.000.000.000.000", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const SampleAndMethod result = parse_sample_and_method(c.text);
    EXPECT_EQ(result.sample_size, c.sample_size) << c.text;
    EXPECT_EQ(result.method, c.method) << c.text;
  }
}

// Texts that a broken or hostile page could hand over; no reader may throw on them.
std::vector<std::string> hostile_texts() {
  // Gives 1 followed by 30000 groups of zeros: a well-formed grouped number of 120001 characters
  // that no integer type holds.
  std::string grouped = "1";
  for (int i = 0; i < 30000; ++i) grouped += ".000";
  std::string ranges;
  // Every "12.-" looks like the start of a day range but none is completed, so a search has 20000
  // places to begin and fail.
  for (int i = 0; i < 20000; ++i) ranges += "12.-";
  // The literals around "\xff" are split because a hex escape takes in all hex digits after it,
  // here the "03" of the month. "\xed\xa0\x80" encodes a surrogate, which UTF-8 forbids.
  return {
      "\xff\xfe",
      "\xc3",
      "12.\xff" "03.2024",
      "\xe2\x80",
      "T \xed\xa0\x80 1.502",
      std::string(200000, '9'),
      std::string(150000, '-'),
      std::string(100000, '%'),
      std::string(100000, ' ') + "x",
      grouped,
      ranges,
      std::string(100000, 'a') + "33,5 %",
  };
}

TEST(TextReaders, NeverFailOnInvalidUtf8OrVeryLongTexts) {
  for (const std::string& text : hostile_texts()) {
    // Only the first 20 bytes are shown, since some texts have 200000.
    SCOPED_TRACE(text.substr(0, 20));
    // The first exception ends the block, so the readers after it are not tried on that text.
    // Fieldwork is read with and without a publication date because the year then comes from
    // different places.
    EXPECT_NO_THROW({
      clean_text(text);
      strip_accents_for_code(text);
      normalize_party(text);
      parse_percent(text);
      parse_date(text);
      infer_year({text, text});
      parse_fieldwork(text, std::nullopt);
      parse_fieldwork(text, "2024-03-01");
      parse_sample_and_method(text);
    });
  }
}

TEST(TextReaders, FindValuesBehindLongPrefixesAndIgnoreHugeNumbers) {
  // The values stand behind 120000 letters, so a reader that gives up early or limits its search
  // would miss them.
  const std::string filler(120000, 'x');
  EXPECT_EQ(parse_percent(filler + " 33,5 %"), 33.5);
  EXPECT_EQ(parse_date(filler + " 12.03.2024"), "2024-03-12");
  EXPECT_EQ(parse_fieldwork(filler + " 12.–14.03.", "2024-03-20").end, "2024-03-14");
  EXPECT_EQ(parse_sample_and_method(filler + " T 1.502").sample_size, 1502);
  EXPECT_EQ(clean_text(std::string(100000, ' ') + "a" + std::string(100000, '\n')), "a");

  std::string grouped = "1";
  for (int i = 0; i < 30000; ++i) grouped += ".000";
  EXPECT_EQ(parse_sample_and_method(grouped).sample_size, std::nullopt);
  EXPECT_EQ(parse_percent(std::string(200000, '9') + "%"), std::nullopt);
  // Invalid bytes around the code must neither hide it nor count as letters joined to it.
  EXPECT_EQ(parse_sample_and_method("\xff T \xfe 1.502").method, "T");
}

}  // namespace
}  // namespace stimmwaage::scrape
