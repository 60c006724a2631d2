/*
 * Checks how HtmlDocument turns page bytes into a tree, how elements are queried and how a visitor
 * walks them. Most tests parse a small literal and compare tags or texts in document order. The
 * widest test walks many pages with TraceRecorder and compares the result with a trace of the tree
 * that libxml2 builds itself. Both traces use one notation, so TraceRecorder, libxml2_attribute
 * and libxml2_trace have to be changed together. The last test covers the trimming of Unicode
 * white space on its own.
 */
#include "support/html_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "common/generated_pages.hpp"
#include "support/unicode_space.hpp"
#include "support/utf8.hpp"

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
  // The class attribute is split at runs of white space, tabs included, and whole names are
  // compared: the div has the class title, the paragraph with titles does not. Tag names match in
  // either case and are reported in lower case, so TABLE comes back as table.
  const HtmlDocument doc = HtmlDocument::parse(
      "<div id=a class='x  title\tmain'><P>one</P><span data-k=v>two</span></div>"
      "<p class=titles>three</p><TABLE class=title><tr><td>four</td></tr></TABLE>");
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("one", "three"));
  EXPECT_THAT(texts(doc.elements_by_tag("TABLE")), ElementsAre("four"));
  EXPECT_THAT(tags(doc.elements_by_class("title")), ElementsAre("div", "table"));
  EXPECT_THAT(tags(doc.elements_by_attribute("data-k")), ElementsAre("span"));
  EXPECT_THAT(tags(doc.elements_by_attribute("id", "a")), ElementsAre("div"));
  EXPECT_THAT(doc.elements_by_attribute("id", "b"), IsEmpty());
  // Attribute names are matched without regard to case too. A missing attribute gives no value,
  // which keeps it apart from one that is present but empty.
  EXPECT_EQ(doc.elements_by_tag("div").front().attribute("ID"), "a");
  EXPECT_EQ(doc.elements_by_tag("div").front().attribute("style"), std::nullopt);
}

TEST(HtmlDocument, NavigatesChildrenDescendantsAndParents) {
  const HtmlDocument doc =
      HtmlDocument::parse("<ul><li>a<b>x</b></li><!-- c --><li>b</li></ul>");
  const HtmlElement list = doc.elements_by_tag("ul").front();
  EXPECT_THAT(tags(list.children()), ElementsAre("li", "li"));
  // The b inside the first li comes before the second li, because an element's subtree is listed
  // before its next sibling. The comment is no element and shows up in neither list.
  EXPECT_THAT(tags(list.descendants()), ElementsAre("li", "b", "li"));
  EXPECT_THAT(tags(list.descendants_by_tag("b")), ElementsAre("b"));
  const HtmlElement bold = list.descendants_by_tag("b").front();
  ASSERT_TRUE(bold.parent().has_value());
  // Two different ways to the same ul, the query and two steps up from b, must give elements that
  // compare equal.
  EXPECT_EQ(bold.parent()->parent(), list);
}

TEST(HtmlDocument, TextPiecesLeaveOutCommentsScriptsAndStyles) {
  const HtmlDocument doc = HtmlDocument::parse(
      "<div> Forsa <!-- hidden note --><script>var x = 1;</script><style>p{}</style>"
      "<i>(12.03.2024)</i>\n</div>");
  const HtmlElement div = doc.elements_by_tag("div").front();
  // Pieces keep their white space as it stands in the page. text() trims them, drops those that
  // are blank and joins the rest with one space, so these three pieces become "Forsa
  // (12.03.2024)".
  EXPECT_THAT(div.text_pieces(), ElementsAre(" Forsa ", "(12.03.2024)", "\n"));
  EXPECT_EQ(div.text(), "Forsa (12.03.2024)");
}

TEST(HtmlDocument, TakesTheTextAsUtf8WhateverTheMetaCharsetSays) {
  const HtmlDocument doc = HtmlDocument::parse(
      "<html><head><meta charset=\"iso-8859-1\">"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
      "<body><p>GRÜNE&nbsp;5 %</p></body></html>");
  // If either declared charset were believed, the two bytes of Ü would be read as two characters.
  // The no-break space stands inside the text, so trimming does not touch it.
  EXPECT_EQ(doc.elements_by_tag("p").front().text(), "GRÜNE\u00A05 %");
}

TEST(HtmlDocument, ReplacesIllFormedUtf8AndKeepsTheRestOfThePage) {
  // C3 announces a two-byte character, but the bracket cannot continue it. Only the C3 is
  // replaced; the bracket stays in the text.
  const HtmlDocument doc = HtmlDocument::parse("<p>a\xC3(b</p><p>Thüringen</p>");
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("a\uFFFD(b", "Thüringen"));
}

TEST(HtmlDocument, ReadsANulByteAsAReplacementCharacterAndKeepsTheRestOfThePage) {
  constexpr char html[] = "<table><tr><td>7 %\0</td><td>a\0\0b</td></tr><tr><td>after</td></tr></table><p>end</p>";
  // sizeof counts the NUL bytes inside the literal, and the 1 takes off only the closing one. A
  // view made from the pointer alone would end at the first NUL, after "7 %".
  const HtmlDocument doc = HtmlDocument::parse(std::string_view(html, sizeof html - 1));
  EXPECT_THAT(texts(doc.elements_by_tag("td")), ElementsAre("7 %\uFFFD", "a\uFFFD\uFFFDb", "after"));
  EXPECT_THAT(texts(doc.elements_by_tag("p")), ElementsAre("end"));
}

TEST(HtmlDocument, RecoversFromBrokenMarkup) {
  // An open td is ended by the next td or tr, and the stray end tag of i closes nothing. The end
  // of the table also ends the b that is still open, so "after" does not land in the last cell.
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
    // The texts are not compared; reading them shows that each element of the odd tree can be
    // visited.
    for (const HtmlElement& element : doc.elements()) (void)element.text();
    EXPECT_THAT(doc.elements_by_tag("table"), IsEmpty()) << ::testing::PrintToString(input);
  }
  // Empty input gives a document without a root, so a caller has to check root() before using it.
  EXPECT_FALSE(HtmlDocument::parse("").root().has_value());
}

TEST(HtmlDocument, WalksVeryDeepNestingWithoutLosingTheInnermostText) {
  // A walk that called itself once per level could run out of stack at this depth. The exact count
  // of div elements below also shows that no level is dropped, and since none of them is closed in
  // the page, the parser has to close them all at its end.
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
      // Returning skip leaves out both the subtree and the matching close call. That is why the
      // expected trace has the start of i but neither its x nor its end, while br, which is
      // entered, is closed although it has no children.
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

// The tree as a text: every element with its attributes, every text piece, in document order.
class TraceRecorder final : public HtmlVisitor {
 public:
  WalkStep open(HtmlElement element) override {
    trace += "<" + std::string(element.tag());
    // Writing the parent's tag checks the parent links as well as the nesting that the walk shows.
    // The topmost element has no parent and gets no ^ part.
    if (element.parent()) trace += "^" + std::string(element.parent()->tag());
    // The names and their order must be the same as in libxml2_trace, or the traces differ on
    // pages that are parsed alike. An attribute that is in neither list goes unchecked.
    for (const char* name : {"class", "href", "style", "colspan", "rowspan", "nowrap", "data-x", "xmlns:a"}) {
      if (const auto value = element.attribute(name)) trace += " " + std::string(name) + "=" + *value;
    }
    trace += ">";
    return WalkStep::enter;
  }
  void close(HtmlElement element) override { trace += "</" + std::string(element.tag()) + ">"; }
  // The brackets show where a piece begins and ends, so [ab] and [a][b] count as different trees.
  void text(std::string_view piece) override { trace += "[" + std::string(piece) + "]"; }
  std::string trace;
};

// The same text from the tree that libxml2's own tree builder makes of the page.
std::string libxml2_attribute(const xmlNode* node, const char* name) {
  // The first attribute with the name wins. The string from xmlNodeListGetString belongs to the
  // caller, so it is copied before xmlFree. A null result is written as an empty value, "
  // nowrap=", while an absent attribute adds nothing to the trace.
  for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    if (std::string_view(reinterpret_cast<const char*>(attr->name)) != name) continue;
    xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return " " + std::string(name) + "=" + out;
  }
  return "";
}

void libxml2_trace(const xmlNode* node, std::string& trace) {
  // Siblings are taken by the loop and children by recursion, so the stack grows with the nesting
  // and not with the length of the page. Other node types, such as comments and processing
  // instructions, leave no trace.
  for (; node != nullptr; node = node->next) {
    // CDATA nodes count as text here because the walk also reports the content of scripts and
    // styles, unlike text_pieces, which leaves it out.
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      trace += "[" + std::string(reinterpret_cast<const char*>(node->content)) + "]";
    } else if (node->type == XML_ELEMENT_NODE) {
      const std::string tag = reinterpret_cast<const char*>(node->name);
      trace += "<" + tag;
      // The parent of a topmost element is the document node and not an element. Without the type
      // check the trace would name it, which TraceRecorder does not do.
      if (node->parent != nullptr && node->parent->type == XML_ELEMENT_NODE) {
        trace += "^" + std::string(reinterpret_cast<const char*>(node->parent->name));
      }
      for (const char* name : {"class", "href", "style", "colspan", "rowspan", "nowrap", "data-x", "xmlns:a"}) {
        trace += libxml2_attribute(node, name);
      }
      trace += ">";
      libxml2_trace(node->children, trace);
      trace += "</" + tag + ">";
    }
  }
}

std::string libxml2_tree_trace(const std::string& html) {
  // HTML_PARSE_IGNORE_ENC keeps a charset declared in the page from overriding the "UTF-8" passed
  // below. HTML_PARSE_NODEFDTD keeps libxml2 from adding a document type of its own, and
  // XML_PARSE_HUGE lifts built-in limits that large or deeply nested pages could reach.
  constexpr int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                          XML_PARSE_HUGE | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD;
  xmlDoc* doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
  std::string trace;
  if (doc != nullptr) libxml2_trace(doc->children, trace);
  xmlFreeDoc(doc);
  return trace;
}

TEST(HtmlDocument, BuildsTheTreeThatLibxml2sOwnTreeBuilderBuilds) {
  // Each page is compared by itself, so pages can be added in any place. The literals cover cells
  // left open, content after the end of the html element, repeated html and body tags, an
  // attribute given twice (class and CLASS), nested tables and mixed line ends.
  std::vector<std::string> pages = {
      "<table><tr><td>a<td>b<tr><td><b>c</i></table><p>after",
      "plain text without markup",
      "  <p>a</p>  ",
      "<!DOCTYPE html><html><head><title>T</title></head><body><p>x</p></body></html>\n<p>after the end</p> tail",
      "<html><body><p>a</p></body></html><b>b</b>text<div>c</div>",
      "<!-- first --><html><body>a</body></html><b>b</b>",
      "<p>a</p></html><!DOCTYPE html><b>b</b>",
      "<div>one<!-- note -->two<?pi data?>three</div>",
      "<div>a&amp;b&nbsp;c&lt;&#x41;&#66;&unknown;d</div>",
      "<script>if (a < b) x = '</div>';</script><style>p{}</style>x<script>1</script><script>2</script>",
      "<td nowrap class = \"x  y\" colspan=3 rowspan=\"\" data-x='q' CLASS=dup>cell",
      "<p xmlns:a=\"urn:x\" style=\"DISPLAY: none\">hidden</p>",
      "<table><caption>c</caption><thead><tr><th>h</th></thead><tbody><tr><td>1</td></tbody>"
      "<tfoot><tr><td>f</td></tfoot></table>",
      "<ul><li>a<li>b<ul><li>c</ul></ul><dl><dt>t<dd>d</dl><select><option>o1<option>o2</select>",
      "<p>a<p>b<div>c</div><h1>d<h2>e</h2>",
      "<br/><hr><img src=x alt=y>text<br>more",
      "<html><html lang=de><body><body class=x><head><title>t</title></head>a</body>",
      "\xEF\xBB\xBF<p>after a byte order mark</p>",
      "<<<>>><a<b>c</>d</ a>e",
      "<textarea><b>raw</b></textarea><title>a<b>c</b></title>",
      "<table><tr><td><table><tr><td>inner</td></tr></table>outer</td></tr></table>",
      "text\r\nwith\rline\nends<pre>\n pre</pre>",
  };
  pages.push_back(testing::hostile_poll_page(120));
  pages.push_back(testing::hostile_markup_page(60'000));
  pages.push_back(testing::nested_tables_page(40, 60));
  pages.push_back(testing::crowded_sonstige_page(200));
  pages.push_back(testing::large_institute_page(50));
  // A missing mirror folder makes the iterator throw, so the test fails rather than passing
  // without these pages. The order of the files is unspecified, which does not matter here. They
  // are read in binary mode so that line ends and ill-formed bytes reach the parser unchanged.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(STIMMWAAGE_TEST_DATA_DIR "/mirror")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".htm") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    pages.push_back(text.str());
  }
  for (std::string& page : pages) {
    // The reference parse gets the text as the document's own repair hands it over.
    if (!is_valid_utf8(page)) page = replace_invalid_utf8(page);
    // NUL bytes are taken out before either parse, so this comparison says nothing about them; the
    // replacement rule has its own test above.
    for (char& c : page) c = c == '\0' ? '?' : c;
    TraceRecorder recorder;
    // The temporary document lives until the end of this statement. The recorder copies tags and
    // texts into its own string, so nothing refers to the document afterwards.
    HtmlDocument::parse(page).walk(recorder);
    EXPECT_EQ(recorder.trace, libxml2_tree_trace(page)) << page.substr(0, 200);
  }
}

TEST(UnicodeSpace, TrimsUnicodeWhiteSpaceButNotOtherCharacters) {
  EXPECT_EQ(trim_unicode_space(" \t\u00A0\u202F x y \u3000\n"), "x y");
  EXPECT_EQ(trim_unicode_space("\u00A0\u00A0"), "");
  // The zero width space U+200B is not white space by Unicode's definition and stays. The cut-off
  // C3 at the end stays too: trimming does not repair ill-formed text.
  EXPECT_EQ(trim_unicode_space("\u200Bx\xC3"), "\u200Bx\xC3");
  EXPECT_EQ(trim_unicode_space(""), "");
}

}  // namespace
}  // namespace stimmwaage::support
