#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace stimmwaage::scrape {

// What a page of the poll section is, decided by its address. The database, the CSV tables and
// the manifest store the name of each kind (page_kind_name); they are converted only there.
enum class PageKind {
  bundestag_overview,
  bundestag_institute,
  bundestag_archive,
  bundestag_laender,
  landtag,
  europawahl,
  landtag_index,  // the list of the state parliament pages
  other,
};

// The kinds whose tables the scraper reads into observations, which are also the pages the
// monitor watches; index pages and other pages only lead to them.
inline constexpr std::array<PageKind, 6> POLL_PAGE_KINDS = {
    PageKind::bundestag_overview, PageKind::bundestag_institute, PageKind::bundestag_archive,
    PageKind::bundestag_laender,  PageKind::landtag,             PageKind::europawahl};

bool is_poll_page(PageKind kind);

// What one observation is: a poll, an election result, or an average of polls.
enum class RowKind { poll, election_result, average };

// The stored names: "bundestag_overview", ..., "other"; "poll", "election_result", "average".
std::string_view page_kind_name(PageKind kind);
std::string_view row_kind_name(RowKind kind);

// The kind a stored name stands for; no value for a name no kind has.
std::optional<PageKind> page_kind_named(std::string_view name);
std::optional<RowKind> row_kind_named(std::string_view name);

// The same for a name read from a poll database, which only ever holds names of kinds; throws
// std::runtime_error naming the text for any other.
PageKind stored_page_kind(std::string_view name);
RowKind stored_row_kind(std::string_view name);

}  // namespace stimmwaage::scrape
