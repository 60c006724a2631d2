/*
 * Checks how table headings and cell texts become party readings. Headings are first tested for
 * being a party, that test decides where a header row splits into metadata and party columns, and
 * a cell is then parsed together with its column's label into zero or more readings. The cell
 * tests share one comparison of party, percent and raw text, in order. A cell without a usable
 * figure must give an empty list, not a reading of zero.
 */
#include "scrape/party_cells.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stimmwaage::scrape {
namespace {

using Names = std::vector<std::string>;

// Used only in failure messages. std::to_string prints six decimals, so 33.5 shows as "CDU
// 33.500000 [33,5 %]".
std::string describe(const std::vector<ValueReading>& readings) {
  std::string text;
  for (const ValueReading& reading : readings) {
    if (!text.empty()) text += "; ";
    text += reading.party + " " + std::to_string(reading.percent) + " [" + reading.raw + "]";
  }
  return text;
}

void expect_readings(const std::vector<ValueReading>& actual,
                     const std::vector<ValueReading>& expected, const std::string& cell) {
  // ASSERT leaves this helper on a size mismatch, which keeps the loop below from indexing past
  // the end of actual. The caller goes on with its next case.
  ASSERT_EQ(actual.size(), expected.size()) << cell << " gave " << describe(actual);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].party, expected[i].party) << cell;
    EXPECT_DOUBLE_EQ(actual[i].percent, expected[i].percent) << cell;
    EXPECT_EQ(actual[i].raw, expected[i].raw) << cell;
  }
}

// WASG and PARTEI fail here although they can head a party column: they do not start the block, as
// the split tests below show. A numbered repeat such as CDU.1 still counts.
TEST(PartyHeader, OnlyTheBlockStartingCodesCount) {
  for (const char* heading : {"CDU/CSU", "Union", "CDU.1", "Grüne", "Bündnis 90/Die Grünen", "AfD",
                              "Freie Wähler", "Sonst.", "sonstige Parteien", "ÖDP", "Piraten",
                              "Die Linke."}) {
    EXPECT_TRUE(is_party_header(heading)) << heading;
  }
  for (const char* heading : {"WASG", "PARTEI", "Tierschutz", "Datum", "Institut", "Befragte", "",
                              "Unnamed: 1", "Nichtwähler/Unentschl.", "Volt"}) {
    EXPECT_FALSE(is_party_header(heading)) << heading;
  }
}

// Nine names go in and six come out: the empty one and the two "Unnamed" ones are dropped. Once
// the block has begun, even Befragte and Zeitraum land among the parties.
TEST(SplitColumns, PartyBlockStartsAtFirstPartyHeadingAndDropsPlaceholders) {
  const ColumnSplit split = split_meta_and_party_columns(
      {"Datum", "Unnamed: 1", "CDU/CSU", "SPD", "", "Sonstige", "Unnamed: 6", "Befragte", "Zeitraum"});
  EXPECT_EQ(split.meta_columns, Names({"Datum"}));
  EXPECT_EQ(split.party_columns, Names({"CDU/CSU", "SPD", "Sonstige", "Befragte", "Zeitraum"}));
}

// WASG does not open the block, so the list must come back unchanged, with the placeholders that
// the test above sees dropped.
TEST(SplitColumns, WithoutPartyHeadingEveryNameIsMetadataPlaceholdersIncluded) {
  const Names names = {"Datum", "Unnamed: 1", "", "WASG", "Befragte"};
  const ColumnSplit split = split_meta_and_party_columns(names);
  EXPECT_EQ(split.meta_columns, names);
  EXPECT_TRUE(split.party_columns.empty());
}

TEST(SplitColumns, MinorPartyIsMetadataBeforeTheBlockAndPartyAfterIt) {
  const ColumnSplit split = split_meta_and_party_columns({"Institut", "WASG", "SPD", "WASG.1", "PARTEI"});
  EXPECT_EQ(split.meta_columns, Names({"Institut", "WASG"}));
  EXPECT_EQ(split.party_columns, Names({"SPD", "WASG.1", "PARTEI"}));
}

// "0 %" is a real reading of zero, while a dash or a bare "33,5" gives none. The raw text is
// trimmed and its no-break space turned into a plain one; a tail such as "(+1)" stays in it
// without changing the percent.
TEST(PartyCell, SingleFigureNeedsAPercentSign) {
  struct Case {
    std::string cell;
    std::vector<ValueReading> expected;
  };
  const std::vector<Case> cases = {
      {"33,5 %", {{"CDU", 33.5, "33,5 %"}}},
      {" 33,5\u00a0% ", {{"CDU", 33.5, "33,5 %"}}},
      {"0 %", {{"CDU", 0.0, "0 %"}}},
      {"30 % (+1)", {{"CDU", 30.0, "30 % (+1)"}}},
      {"33,5", {}},
      {"–", {}},
      {"—", {}},
      {"-", {}},
      {"", {}},
      {"nan", {}},
      {"k. A.", {}},
  };
  for (const Case& c : cases) expect_readings(parse_labelled_party_values(c.cell, "CDU"), c.expected, c.cell);
}

// A figure without a name of its own takes the column label, as the 2 in "FW 3 %; 2 %" does. One
// percent sign is enough for the whole cell: "BSW 4 %, FW 3" gives both parties, but "FW 3" alone
// gives nothing. A leading "und" is left out of the party yet stays in the raw text.
TEST(PartyCell, OtherPartiesCellListsSmallPartiesWithTheirFigures) {
  struct Case {
    std::string cell;
    std::vector<ValueReading> expected;
  };
  const std::vector<Case> cases = {
      {"5 %", {{"SONSTIGE", 5, "5 %"}}},
      {"Sonstige 5 %", {{"SONSTIGE", 5, "Sonstige 5 %"}}},
      {"FW 2 %, Piraten 1,5 %", {{"FW", 2, "FW 2 %"}, {"PIRATEN", 1.5, "Piraten 1,5 %"}}},
      {"BSW 4 % FW 3 % Sonst. 4 %",
       {{"BSW", 4, "BSW 4 %"}, {"FW", 3, "FW 3 %"}, {"SONSTIGE", 4, "Sonst. 4 %"}}},
      {"FW 3 % und BSW 2 %", {{"FW", 3, "FW 3 %"}, {"BSW", 2, "und BSW 2 %"}}},
      {"BSW 4 %, FW 3", {{"BSW", 4, "BSW 4 %"}, {"FW", 3, "FW 3"}}},
      {"FW 3 %; 2 %", {{"FW", 3, "FW 3 %"}, {"SONSTIGE", 2, "; 2 %"}}},
      {"4 % (FW 2 %)", {{"SONSTIGE", 4, "4 %"}, {"FW", 2, "(FW 2 %"}}},
      {"Übrige 3 %", {{"UEBRIGE", 3, "Übrige 3 %"}}},
      {"Und 3 %", {{"SONSTIGE", 3, "Und 3 %"}}},
      {"FW 3", {}},
      {"–", {}},
  };
  for (const Case& c : cases) {
    expect_readings(parse_labelled_party_values(c.cell, "SONSTIGE"), c.expected, c.cell);
  }
}

// Values above 100 come back unchanged, so a caller that needs a range has to check it.
TEST(PartyCell, FiguresAreTakenAsWrittenWithoutRangeCheck) {
  expect_readings(parse_labelled_party_values("120 %", "SPD"), {{"SPD", 120, "120 %"}}, "120 %");
  expect_readings(parse_labelled_party_values("FW 250 %, BSW 0,01 %", "SONSTIGE"),
                  {{"FW", 250, "FW 250 %"}, {"BSW", 0.01, "BSW 0,01 %"}}, "large and small");
}

}  // namespace
}  // namespace stimmwaage::scrape
