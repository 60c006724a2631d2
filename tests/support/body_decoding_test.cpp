// Choosing the charset of a fetched page: detection, the declared charset, and the guard
// that lets a declaration win over a guess that leaves bytes unreadable.
#include "support/body_decoding.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/mirror_server.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::support {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Returns the raw bytes, not yet decoded. The constants below call it before main starts, so a
// page that cannot be read ends the whole test program rather than failing one test.
std::string mirror_file(const std::string& relative) {
  return read_file(stimmwaage::testing::MirrorServer::default_root() / relative);
}

// An institute page of dozens of rows in windows-1252 whose only bytes above 0x7F are a few
// umlauts in headings and names, the „quotes“ of a note and the euro sign of a price.
std::string windows_1252_page() {
  std::string page =
      "<html><head><meta charset=\"windows-1252\"><title>Institut f\xfcr Wahlforschung</title></head><body>\n"
      "<table><tr><th>Datum</th><th>CDU/CSU</th><th>SPD</th><th>GR\xdcNE</th><th>AfD</th><th>Sonstige</th></tr>\n";
  for (int row = 0; row < 60; ++row) {
    // The remainders keep every date real, with days 10 to 27 and months 1 to 9. Row 59, for
    // example, gives 15.06.2023 and 21 % in the fifth column.
    page += "<tr><td>" + std::to_string(10 + row % 18) + ".0" + std::to_string(1 + row % 9) +
            ".2023</td><td>30 %</td><td>15 %</td><td>13 %</td><td>" + std::to_string(18 + row % 4) +
            " %</td><td>6 %</td></tr>\n";
  }
  // The bytes 0x84, 0x93 and 0x80 are quotes and the euro sign in windows-1252 but control
  // characters in ISO-8859-1, so only the right charset yields the expected texts.
  return page + "</table><p>\x84Sonntagsfrage\x93 im Auftrag der Zeitung, Preis 2,50 \x80. M\xfcnchen</p></body></html>\n";
}

// One body with the Content-Type it arrived with, where nullopt means that there was none, and
// pieces of text that the decoded result must contain. The name becomes part of the test name, so
// it has to be unique and made of letters and digits.
struct Decoding {
  const char* name;
  std::string body;
  std::optional<std::string> content_type;
  std::vector<std::string> expected_parts;
  // GoogleTest finds this function by argument lookup and prints the name instead of the whole
  // body.
  friend void PrintTo(const Decoding& c, std::ostream* out) { *out << c.name; }
};

class DecodeBody : public ::testing::TestWithParam<Decoding> {};

TEST_P(DecodeBody, ChoosesTheCharsetAndDecodes) {
  const Decoding& c = GetParam();
  const std::optional<std::string_view> content_type =
      c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;

  const std::string text = decode_body(c.body, content_type);

  for (const std::string& part : c.expected_parts) EXPECT_THAT(text, HasSubstr(part));
  // A case that expects unreadable bytes puts U+FFFD first in its list. In all others a single
  // replacement character means that the wrong charset was chosen, even if the expected pieces are
  // there.
  if (c.expected_parts.empty() || c.expected_parts.front() != "\ufffd") {
    EXPECT_THAT(text, Not(HasSubstr("\ufffd")));
  }
}

const std::string VERIAN = mirror_file("umfragen/verian.htm");
const std::string ALLENSBACH = mirror_file("umfragen/allensbach.htm");
const std::string NRW = mirror_file("umfragen/landtage/nrw.htm");
const std::string FORSA = mirror_file("umfragen/forsa.htm");
const std::vector<std::string> VERIAN_TEXTS = {"Verian (früher Emnid)", "<th>GRÜNE</th>", "Nichtwähler/",
                                               "T · 2.037", "Zur Übersicht"};
const std::vector<std::string> ALLENSBACH_TEXTS = {"Institut für Demoskopie", "F • 1.034", "01.–12.03.",
                                                   "31\u00a0%", "GRÜNE"};
const std::vector<std::string> WINDOWS_1252_TEXTS = {"Institut für Wahlforschung", "<th>GRÜNE</th>",
                                                     "„Sonntagsfrage“", "2,50 €", "München"};

// The cases show the order of choice. A detected charset wins over the declared one, as for the
// page declared as UTF-8 that is not. The declaration is used when detection finds nothing or
// leaves bytes unreadable. With neither, the body is read as UTF-8, so the single byte 0x81
// becomes U+FFFD without a header but U+0081 when windows-1252 is declared.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeBody,
    ::testing::Values(
        Decoding{"LongLatin1InstitutePage", VERIAN, "text/html", VERIAN_TEXTS},
        Decoding{"LongLatin1InstitutePageDeclared", VERIAN, "text/html; charset=ISO-8859-1", VERIAN_TEXTS},
        Decoding{"LongLatin1InstitutePageWithoutContentType", VERIAN, std::nullopt, VERIAN_TEXTS},
        Decoding{"LongWindows1252PageWithQuotesAndEuro", windows_1252_page(), "text/html", WINDOWS_1252_TEXTS},
        Decoding{"Windows1252DetectedWithoutDeclaration", ALLENSBACH, std::nullopt, ALLENSBACH_TEXTS},
        Decoding{"Windows1252AlsoDeclared", ALLENSBACH, "text/html; charset=windows-1252", ALLENSBACH_TEXTS},
        Decoding{"DetectionBeatsAWrongDeclaration", NRW, "text/html; charset=UTF-8",
                 {"Veröffentl.", "O • 1.000 06.–12.03.", "Bundesländer"}},
        Decoding{"Utf8Detected", FORSA, "text/html", {"GRÜNE", "<td>−</td>", "T • 2.502"}},
        Decoding{"Utf8DespiteDeclaredLatin1", FORSA, "text/html; charset=ISO-8859-1", {"GRÜNE", "14 %<br>(−1)"}},
        Decoding{"Utf8WithByteOrderMark", "\xef\xbb\xbf<p>GR\xc3\x9cNE 13\xc2\xa0%</p>", "text/html",
                 {"<p>GRÜNE 13\u00a0%</p>"}},
        Decoding{"ShortUtf8", "GR\xc3\x9cNE", "text/html", {"GRÜNE"}},
        Decoding{"ShortLatin1", "Nichtw\xe4hler", "text/html", {"Nichtwähler"}},
        Decoding{"AsciiWithEntitiesOnly", "<td>GR&Uuml;NE</td><td>13&nbsp;%</td>", "text/html",
                 {"<td>GR&Uuml;NE</td><td>13&nbsp;%</td>"}},
        // Detection takes the leading "\xfe\xff" for a UTF-16 byte-order mark, which leaves most
        // bytes unreadable; the declared charset reads them all.
        Decoding{"DeclaredCharsetWhenDetectionLeavesBytesUnreadable",
                 "\xfe\xff Gr\xfc\xdf" "e aus M\xfcnchen", "text/html; charset=ISO-8859-1",
                 {"þÿ Grüße aus München"}},
        // A lone 0x81 is a byte that detection has no opinion about.
        Decoding{"DeclaredCharsetWhenNothingIsDetected", "\x81", "text/html; charset=windows-1252", {"\u0081"}},
        Decoding{"Utf8WithoutAnyHint", "\x81", std::nullopt, {"\ufffd"}},
        Decoding{"NonTextTypeFallsBackToUtf8", "\x81", "application/octet-stream", {"\ufffd"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectCharset, NamesWhatTheBytesAre) {
  EXPECT_EQ(detect_charset(""), std::nullopt);
  // ASCII is a subset of UTF-8, so text without higher bytes is reported as UTF-8; only an empty
  // text has no answer.
  EXPECT_EQ(detect_charset("plain ASCII"), "UTF-8");
  EXPECT_EQ(detect_charset("GR\xc3\x9cNE"), "UTF-8");
  // Detected names come in upper case, while a declared charset keeps the spelling of the header,
  // so the two cannot be compared as plain strings.
  EXPECT_EQ(detect_charset(ALLENSBACH), "WINDOWS-1252");
  EXPECT_EQ(detect_charset(VERIAN), "ISO-8859-1");
}

TEST(DecodeBodyEdges, EmptyBodyGivesEmptyText) {
  EXPECT_EQ(decode_body("", std::string_view("text/html")), "");
}

TEST(DecodeBodyEdges, ByteOrderMarkIsDropped) {
  // Left in place, the mark would become an invisible U+FEFF at the start and make comparisons
  // with the text fail.
  EXPECT_EQ(decode_as("\xef\xbb\xbfGR\xc3\x9cNE", "UTF-8"), "GRÜNE");
}

TEST(DecodeBodyEdges, UnknownCharsetReadsAsUtf8) {
  // A page can declare any name, so an unknown one must not cause an error. The stray 0xFF turns
  // into one replacement character and the text before it survives.
  EXPECT_EQ(decode_as("GR\xc3\x9cNE \xff", "x-gibt-es-nicht"), "GRÜNE \ufffd");
}

TEST(DecodeBodyEdges, FixturePagesDecodeWithoutReplacementCharacters) {
  for (const char* page : {"umfragen/index.htm", "umfragen/allensbach.htm", "umfragen/forsa.htm",
                           "umfragen/laender.htm", "umfragen/europawahl.htm", "umfragen/archiv/2021.htm",
                           "umfragen/verian.htm", "umfragen/gms.htm", "umfragen/ipsos.htm",
                           "umfragen/landtage/index.htm", "umfragen/landtage/bayern.htm",
                           "umfragen/landtage/nrw.htm"}) {
    // No Content-Type is passed, so the pages have to be readable from their bytes alone.
    EXPECT_THAT(decode_body(mirror_file(page), std::nullopt), Not(HasSubstr("\ufffd"))) << page;
  }
}

TEST(DeclaredCharset, ReadsTheContentTypeParameter) {
  EXPECT_EQ(declared_charset(std::string_view("text/html; charset=windows-1252")), "windows-1252");
  // The parameter name is matched in any case and the quotes are not part of the value; the next
  // check allows spaces around the equals sign and another parameter before it.
  EXPECT_EQ(declared_charset(std::string_view("text/html;Charset=\"UTF-8\"")), "UTF-8");
  EXPECT_EQ(declared_charset(std::string_view("application/xhtml+xml; q=1; charset = iso-8859-15")), "iso-8859-15");
  // For text/html a missing or empty charset means ISO-8859-1, the old HTTP default for text. JSON
  // has no such default, so nothing is declared there.
  EXPECT_EQ(declared_charset(std::string_view("TEXT/HTML")), "ISO-8859-1");
  EXPECT_EQ(declared_charset(std::string_view("text/html; charset=")), "ISO-8859-1");
  EXPECT_EQ(declared_charset(std::string_view("application/json")), std::nullopt);
  EXPECT_EQ(declared_charset(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace stimmwaage::support
