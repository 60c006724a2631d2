#include "support/html_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unicode_space.hpp"

namespace stimmwaage::support {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> tags(const std::vector<HtmlElement>& elements) {
  std::vector<std::string> out;
  for (const HtmlElement& element : elements) out.emplace_back(element.tag());
  return out;
}

std::vector<std::string> texts(const std::vector<HtmlElement>& elements) {
  std::vector<std::string> out;
  for (const HtmlElement& element : elements) out.push_back(element.text());
  return out;
}

TEST(HtmlDocument, FindsElementsByTagAttributeAndClassInDocumentOrder) {
  const HtmlDocument doc = HtmlDocument::parse(
      "<div id=a class='x  title\tmain'><P>one</P><span data-k=v>two</span></div>"
      "<p class=titles>three</p><TABLE class=title><tr><td>four</td></tr></TABLE>");
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("one", "three"));
  EXPECT_THAT(texts(doc.elements_by_tag("TABLE")), ElementsAre("four"));
  EXPECT_THAT(tags(doc.elements_by_class("title")), ElementsAre("div", "table"));
  EXPECT_THAT(tags(doc.elements_by_attribute("data-k")), ElementsAre("span"));
  EXPECT_THAT(tags(doc.elements_by_attribute("id", "a")), ElementsAre("div"));
  EXPECT_THAT(doc.elements_by_attribute("id", "b"), IsEmpty());
  EXPECT_EQ(doc.elements_by_tag("div").front().attribute("ID"), "a");
  EXPECT_EQ(doc.elements_by_tag("div").front().attribute("style"), std::nullopt);
}

TEST(HtmlDocument, NavigatesChildrenDescendantsAndParents) {
  const HtmlDocument doc =
      HtmlDocument::parse("<ul><li>a<b>x</b></li><!-- c --><li>b</li></ul>");
  const HtmlElement list = doc.elements_by_tag("ul").front();
  EXPECT_THAT(tags(list.children()), ElementsAre("li", "li"));
  EXPECT_THAT(tags(list.descendants()), ElementsAre("li", "b", "li"));
  EXPECT_THAT(tags(list.descendants_by_tag("b")), ElementsAre("b"));
  const HtmlElement bold = list.descendants_by_tag("b").front();
  ASSERT_TRUE(bold.parent().has_value());
  EXPECT_EQ(bold.parent()->parent(), list);
}

TEST(HtmlDocument, TextPiecesLeaveOutCommentsScriptsAndStyles) {
  const HtmlDocument doc = HtmlDocument::parse(
      "<div> Forsa <!-- hidden note --><script>var x = 1;</script><style>p{}</style>"
      "<i>(12.03.2024)</i>\n</div>");
  const HtmlElement div = doc.elements_by_tag("div").front();
  EXPECT_THAT(div.text_pieces(), ElementsAre(" Forsa ", "(12.03.2024)", "\n"));
  EXPECT_EQ(div.text(), "Forsa (12.03.2024)");
}

TEST(HtmlDocument, TakesTheTextAsUtf8WhateverTheMetaCharsetSays) {
  const HtmlDocument doc = HtmlDocument::parse(
      "<html><head><meta charset=\"iso-8859-1\">"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
      "<body><p>GRÜNE&nbsp;5 %</p></body></html>");
  EXPECT_EQ(doc.elements_by_tag("p").front().text(), "GRÜNE\u00A05 %");
}

TEST(HtmlDocument, ReplacesIllFormedUtf8AndKeepsTheRestOfThePage) {
  const HtmlDocument doc = HtmlDocument::parse("<p>a\xC3(b</p><p>Thüringen</p>");
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("a\uFFFD(b", "Thüringen"));
}

TEST(HtmlDocument, ReadsANulByteAsAReplacementCharacterAndKeepsTheRestOfThePage) {
  constexpr char html[] = "<table><tr><td>7 %\0</td><td>a\0\0b</td></tr><tr><td>after</td></tr></table><p>end</p>";
  const HtmlDocument doc = HtmlDocument::parse(std::string_view(html, sizeof html - 1));
  EXPECT_THAT(texts(doc.elements_by_tag("td")), ElementsAre("7 %\uFFFD", "a\uFFFD\uFFFDb", "after"));
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("end"));
}

TEST(HtmlDocument, RecoversFromBrokenMarkup) {
  const HtmlDocument doc = HtmlDocument::parse(
      "<table><tr><td>a<td>b<tr><td><b>c</i></table><p>after");
  EXPECT_THAT(texts(doc.elements_by_tag("td")), ElementsAre("a", "b", "c"));
  EXPECT_THAT(texts(doc.elements_by_tag("tr")), ElementsAre("a b", "c"));
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("after"));
  // No table sections are invented around the rows.
  EXPECT_THAT(doc.elements_by_tag("tbody"), IsEmpty());
}

TEST(HtmlDocument, OddInputGivesADocumentThatAnswersEveryQuery) {
  const std::vector<std::string> inputs = {
      "", " ", "\n\n", std::string("\0\0\0", 3), std::string("<p>a\0b</p>", 10),
      "\xFF\xFE\x00<\x01\x80>", "<<<>>>", "</table></tr>", "<!--", "<script>"};
  for (const std::string& input : inputs) {
    const HtmlDocument doc = HtmlDocument::parse(input);
    for (const HtmlElement& element : doc.elements()) (void)element.text();
    EXPECT_THAT(doc.elements_by_tag("table"), IsEmpty()) << testing::PrintToString(input);
  }
  EXPECT_FALSE(HtmlDocument::parse("").root().has_value());
}

TEST(HtmlDocument, WalksVeryDeepNestingWithoutLosingTheInnermostText) {
  constexpr int depth = 50'000;
  std::string html;
  for (int i = 0; i < depth; ++i) html += "<div>";
  html += "<span>deep</span>";
  const HtmlDocument doc = HtmlDocument::parse(html);
  EXPECT_EQ(doc.elements_by_tag("div").size(), static_cast<std::size_t>(depth));
  ASSERT_EQ(doc.elements_by_tag("span").size(), 1u);
  EXPECT_EQ(doc.elements_by_tag("div").front().text(), "deep");
}

TEST(HtmlDocument, WalkClosesEveryEnteredElementAfterItsSubtree) {
  struct Recorder final : HtmlVisitor {
    std::string trace;
    WalkStep open(HtmlElement element) override {
      trace += "<" + std::string(element.tag()) + ">";
      return element.is("i") ? WalkStep::skip : WalkStep::enter;
    }
    void close(HtmlElement element) override { trace += "</" + std::string(element.tag()) + ">"; }
    void text(std::string_view piece) override { trace += piece; }
  };
  const HtmlDocument doc = HtmlDocument::parse("<div>a<br><i>x</i><b>c</b></div>");
  Recorder recorder;
  walk(doc.elements_by_tag("div").front(), recorder);
  EXPECT_EQ(recorder.trace, "<div>a<br></br><i><b>c</b></div>");
}

TEST(UnicodeSpace, TrimsUnicodeWhiteSpaceButNotOtherCharacters) {
  EXPECT_EQ(trim_unicode_space(" \t\u00A0\u202F x y \u3000\n"), "x y");
  EXPECT_EQ(trim_unicode_space("\u00A0\u00A0"), "");
  EXPECT_EQ(trim_unicode_space("\u200Bx\xC3"), "\u200Bx\xC3");
  EXPECT_EQ(trim_unicode_space(""), "");
}

}  // namespace
}  // namespace stimmwaage::support
