/*
 * Pins the mapping between page and row kinds and their stored names, in both directions. Each
 * enum has one function from kind to name and two back: one answers an unknown name with nullopt,
 * the other throws std::runtime_error. The tests also check which page kinds count as poll pages.
 */
#include "scrape/kinds.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace stimmwaage::scrape {
namespace {

// The stored names are what the poll database, the CSV tables and the manifest hold: each kind
// has exactly its own, and reads back as itself.
TEST(Kinds, EveryKindHasItsStoredNameAndReadsBackFromIt) {
  const std::pair<PageKind, std::string_view> pages[] = {
      {PageKind::bundestag_overview, "bundestag_overview"}, {PageKind::bundestag_institute, "bundestag_institute"},
      {PageKind::bundestag_archive, "bundestag_archive"},   {PageKind::bundestag_laender, "bundestag_laender"},
      {PageKind::landtag, "landtag"},                       {PageKind::europawahl, "europawahl"},
      {PageKind::landtag_index, "landtag_index"},           {PageKind::other, "other"},
  };
  for (const auto& [kind, name] : pages) {
    EXPECT_EQ(page_kind_name(kind), name);
    EXPECT_EQ(page_kind_named(name), kind) << name;
    EXPECT_EQ(stored_page_kind(name), kind) << name;
  }
  const std::pair<RowKind, std::string_view> rows[] = {
      {RowKind::poll, "poll"}, {RowKind::election_result, "election_result"}, {RowKind::average, "average"}};
  for (const auto& [kind, name] : rows) {
    EXPECT_EQ(row_kind_name(kind), name);
    EXPECT_EQ(row_kind_named(name), kind) << name;
    EXPECT_EQ(stored_row_kind(name), kind) << name;
  }
}

// The loop covers just what POLL_PAGE_KINDS lists, so landtag_index and other are checked on their
// own; a further kind without poll tables needs its own line too.
TEST(Kinds, OnlyThePagesWithPollTablesArePollPages) {
  for (const PageKind kind : POLL_PAGE_KINDS) EXPECT_TRUE(is_poll_page(kind)) << page_kind_name(kind);
  EXPECT_FALSE(is_poll_page(PageKind::landtag_index));
  EXPECT_FALSE(is_poll_page(PageKind::other));
}

TEST(Kinds, ANameNoKindHasIsNoKindAndAStoredOneIsAnError) {
  // Matching is exact: "Poll" differs from "poll" by case alone and "landtag " from "landtag" by
  // its trailing space, and neither is accepted.
  for (const std::string_view name : {"", "Poll", "landtag ", "official_result"}) {
    EXPECT_EQ(page_kind_named(name), std::nullopt) << name;
    EXPECT_EQ(row_kind_named(name), std::nullopt) << name;
    EXPECT_THROW(stored_page_kind(name), std::runtime_error) << name;
    EXPECT_THROW(stored_row_kind(name), std::runtime_error) << name;
  }
}

}  // namespace
}  // namespace stimmwaage::scrape
