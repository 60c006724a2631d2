#include "support/page_decoding.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

TEST(PageDecodingTest, MetaDeclaredCharset) {
  const struct {
    std::string html;
    std::optional<std::string> charset;
  } cases[] = {
      {"<html><head><meta charset=\"iso-8859-1\">", "iso-8859-1"},
      {"<META CHARSET=windows-1252>", "windows-1252"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-15\">", "ISO-8859-15"},
      {"<meta name=\"description\" content=\"Wahlergebnisse\">", std::nullopt},
      {"<p>charset=utf-8</p>", std::nullopt},
      {std::string(1100, ' ') + "<meta charset=utf-8>", std::nullopt},  // beyond where browsers look
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(meta_declared_charset(c.html), c.charset) << c.html;
}

TEST(PageDecodingTest, StoredPagesReadByMarkThenUtf8ThenMetaThenDetection) {
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF<p>\xC3\xBC</p>", "<p>ü</p>"},
      {"UTF-16 mark", std::string("\xFF\xFE<\0p\0>\0\xFC\0", 10), "<p>ü"},
      {"valid UTF-8 wins over the meta charset", "<meta charset=iso-8859-1>\xC3\xBC", "<meta charset=iso-8859-1>ü"},
      {"meta charset for bytes that are not UTF-8", "<meta charset=iso-8859-1>\xFC\x96", "<meta charset=iso-8859-1>ü–"},
      {"a meta charset that is no charset reads as UTF-8", "<meta charset=kaputt>\xFC", "<meta charset=kaputt>\uFFFD"},
      {"detection without any declaration",
       "<p>Die Gr\xFCnen und die Freien W\xE4hler haben bei der Wahl in M\xFCnchen zugelegt, "
       "w\xE4hrend die \xD6kologen verloren.</p>",
       "<p>Die Grünen und die Freien Wähler haben bei der Wahl in München zugelegt, "
       "während die Ökologen verloren.</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_page_file(c.bytes), c.text) << c.name;
}

TEST(PageDecodingTest, AFetchedPageFollowsAnExplicitHeaderCharset) {
  EXPECT_EQ(decode_fetched_page("\xC3\xBC", "text/html; charset=ISO-8859-1"), "Ã¼");
  EXPECT_EQ(decode_fetched_page("\xC3\xBC", "text/html"), "ü");
  EXPECT_EQ(decode_fetched_page("<meta charset=windows-1252>\xFC", "text/html"), "<meta charset=windows-1252>ü");
  EXPECT_EQ(decode_fetched_page("\xEF\xBB\xBF\xC3\xBC", "text/html; charset=ISO-8859-1"), "ü");
  EXPECT_EQ(decode_fetched_page("\xFC", std::nullopt), decode_page_file("\xFC"));
}

TEST(PageDecodingTest, LineEndsBecomeLf) {
  EXPECT_EQ(with_lf_line_ends("a\r\nb\rc\n\r\r\nd\r"), "a\nb\nc\n\n\nd\n");
}

}  // namespace
}  // namespace stimmwaage::support
