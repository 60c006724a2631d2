// The Atom feed of the data changes, read back with libxml2.

#include "cache/export/change_feed.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace stimmwaage::cache {
namespace {

using support::Json;

// Ends in a slash, so the expected feed address is this text with feed.xml put straight after it;
// the last test covers a site without one.
constexpr const char* SITE = "https://public.example/stimmwaage/";
// The helpers below match element names without looking at namespaces, so the root's namespace is
// compared with this on its own.
constexpr const char* ATOM = "http://www.w3.org/2005/Atom";

// A libxml2 tree has to go back through xmlFreeDoc, which frees the nodes along with the document.
struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string name_of(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Looks at direct children only, so asking the root for titles does not pick up those of the
// entries. Text nodes, such as the whitespace between elements, are passed over.
std::vector<const xmlNode*> children(const xmlNode* parent, const std::string& name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* node = parent->children; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && name_of(node) == name) found.push_back(node);
  }
  return found;
}

// xmlNodeGetContent hands out its own allocation with entities resolved, so it is copied into the
// string before it is freed. Expected texts can therefore hold a plain < or &.
std::string content(const xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string result = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return result;
}

// Insists on exactly one such child. With none or several it returns a marker such as "<0 title>"
// or "<2 title>", so a failed comparison shows the count.
std::string child_text(const xmlNode* parent, const std::string& name) {
  const auto found = children(parent, name);
  return found.size() == 1 ? content(found[0]) : "<" + std::to_string(found.size()) + " " + name + ">";
}

// A missing attribute and an empty one both come back as the empty string.
std::string attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string result = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return result;
}

// root and entries point into the tree that doc owns, so they are valid only while this Feed
// lives. Moving a Feed is fine, since the tree itself stays where it is.
struct Feed {
  std::unique_ptr<xmlDoc, DocDeleter> doc;
  const xmlNode* root = nullptr;
  std::vector<const xmlNode*> entries;
};

// Text that is not well-formed leaves root null and entries empty, which is why the tests assert
// on root before they use it. The options keep the parser off the network and its messages out of
// the test output.
Feed parse(const std::string& text) {
  Feed feed;
  feed.doc.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), "feed.xml", nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!feed.doc) return feed;
  feed.root = xmlDocGetRootElement(feed.doc.get());
  feed.entries = children(feed.root, "entry");
  return feed;
}

// The day is padded to two digits: 3 gives 2025-03-03 in both dates. The institute carries <, >
// and & on purpose, so that the feed has to escape them to stay well-formed.
Json value_change(int day, const std::string& title_tail) {
  return {{"detected_at", fmt::format("2025-03-{:02}T10:00:00Z", day)},
          {"type", "poll_value_changed"},
          {"title", "Werte geändert: " + title_tail},
          {"url", "https://www.stimmwaage.example/umfragen/forsa.htm"},
          {"election_type", "bundestag"},
          {"jurisdiction", "Deutschland"},
          {"publication_date", fmt::format("2025-03-{:02}", day)},
          {"institute", "Forsa <GmbH> & Co"},
          {"details", "GRUENE: 13.0 -> 14.0"},
          {"old_values", {{"GRUENE", 13.0}}},
          {"new_values", {{"GRUENE", 14.0}}}};
}

// The log's own time, 30 March, is later than the March days the tests use, so a feed that took it
// over would be noticed.
Json log_of(const std::vector<Json>& entries) { return {{"updated_at", "2025-03-30T10:00:00Z"}, {"entries", entries}}; }

// The entries go in as day 3, day 20, day 9. The page change is the newest of them, so it would
// show in the feed's updated time, not just in the entry count, if it were let through.
TEST(ChangeFeedTest, IsAnAtomFeedOfTheDataChangesNewestFirst) {
  const Json page = {{"detected_at", "2025-03-20T10:00:00Z"}, {"type", "page_changed"}, {"title", "Forsa"},
                     {"url", "https://www.stimmwaage.example/umfragen/forsa.htm"}, {"details", "HTML-Inhalt geändert"}};
  const Feed feed = parse(change_feed_text(log_of({value_change(3, "a"), page, value_change(9, "b")}), SITE));
  ASSERT_NE(feed.root, nullptr) << "well-formed XML";
  EXPECT_EQ(name_of(feed.root), "feed");
  ASSERT_NE(feed.root->ns, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(feed.root->ns->href)), ATOM);
  // Required of a feed: id, title, updated, an author; a self link.
  EXPECT_EQ(child_text(feed.root, "id"), std::string(SITE) + "feed.xml");
  EXPECT_EQ(child_text(feed.root, "title"), "Stimmwaage – Datenänderungen");
  EXPECT_EQ(child_text(feed.root, "updated"), "2025-03-09T10:00:00Z") << "the newest entry's time";
  EXPECT_EQ(children(feed.root, "author").size(), 1u);
  const auto links = children(feed.root, "link");
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(attribute(links[0], "rel"), "self");
  EXPECT_EQ(attribute(links[0], "href"), std::string(SITE) + "feed.xml");

  ASSERT_EQ(feed.entries.size(), 2u) << "page changes are no data changes";
  const xmlNode* newest = feed.entries[0];
  // The title is put together from election type and publication date; the stored title's tail "b"
  // does not appear.
  EXPECT_EQ(child_text(newest, "title"), "Werte geändert: Bundestag, 09.03.2025");
  EXPECT_EQ(child_text(newest, "updated"), "2025-03-09T10:00:00Z");
  // Party name and numbers are reformatted from the stored values, and the institute comes back
  // unescaped after parsing.
  EXPECT_EQ(child_text(newest, "summary"), "Grüne 13 % → 14 %\nInstitut: Forsa <GmbH> & Co");
  EXPECT_EQ(attribute(children(newest, "link").at(0), "href"), "https://www.stimmwaage.example/umfragen/forsa.htm");
  EXPECT_EQ(attribute(children(newest, "category").at(0), "term"), "poll_value_changed");
  EXPECT_EQ(child_text(feed.entries[1], "updated"), "2025-03-03T10:00:00Z");
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  for (const xmlNode* entry : feed.entries) EXPECT_EQ(child_text(entry, "id").rfind("urn:uuid:", 0), 0u);
}

TEST(ChangeFeedTest, HoldsTheNewest100WithIdsThatStayAcrossExports) {
  std::vector<Json> entries;
  // The day runs from 1 to 28 and starts over: i = 27 gives 28, i = 28 gives 1 again. Many entries
  // thus share a time and differ in their titles.
  for (int i = 0; i < 105; ++i) entries.push_back(value_change(1 + i % 28, std::to_string(i)));
  // Two entries alike in every member still get two ids.
  entries.push_back(value_change(1, "0"));
  const Feed first = parse(change_feed_text(log_of(entries), SITE));
  ASSERT_EQ(first.entries.size(), 100u);
  std::set<std::string> ids;
  for (const xmlNode* entry : first.entries) ids.insert(child_text(entry, "id"));
  // A set drops repeats, so 100 ids for 100 entries means that no two are equal.
  EXPECT_EQ(ids.size(), 100u);

  // A later check adds one entry in front: every id that was there stays, one drops out.
  entries.insert(entries.begin(), value_change(28, "new"));
  // Moved to April, past every day value_change made above, so the added entry is sure of a place
  // among the newest 100.
  entries[0]["detected_at"] = "2025-04-01T10:00:00Z";
  const Feed second = parse(change_feed_text(log_of(entries), SITE));
  ASSERT_EQ(second.entries.size(), 100u);
  std::size_t kept = 0;
  for (const xmlNode* entry : second.entries) kept += ids.contains(child_text(entry, "id"));
  // The new entry's id is unknown to the first feed and the other 99 must be found there. Ids
  // counted by position would give 100 here.
  EXPECT_EQ(kept, 99u);
  // Equal input has to give equal text, so nothing random may enter the output.
  EXPECT_EQ(change_feed_text(log_of(entries), SITE), change_feed_text(log_of(entries), SITE));
}

TEST(ChangeFeedTest, AnEmptyOrBrokenLogGivesAValidFeedWithoutEntries) {
  // Three shapes: no entries member, one that is not a list, and a list whose elements are not
  // objects.
  for (const Json& log : {Json::object(), Json{{"entries", "x"}}, Json{{"entries", Json::array({1, "x", nullptr})}}}) {
    // The site has no slash at its end here; the id checked below shows that one is put in before
    // feed.xml.
    const Feed feed = parse(change_feed_text(log, "https://public.example/no-slash"));
    ASSERT_NE(feed.root, nullptr) << log.dump();
    EXPECT_TRUE(feed.entries.empty());
    EXPECT_EQ(child_text(feed.root, "id"), "https://public.example/no-slash/feed.xml");
    EXPECT_FALSE(child_text(feed.root, "updated").empty());
  }
}

}  // namespace
}  // namespace stimmwaage::cache
