/*
 * Converts page and row kinds to the names they are stored under, and back. Two constant tables
 * hold the pairs, and three templates search them from front to back: kind to name, name to
 * optional kind, and a strict variant built on the second that throws. The public functions only
 * bind a template to its table, so both directions read the same pairs.
 */
#include "scrape/kinds.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace stimmwaage::scrape {
namespace {

// The length is written out. Raising it without adding a pair would leave a value-initialised
// entry, the first enumerator with an empty name, and an empty name would then match it.
constexpr std::array<std::pair<PageKind, std::string_view>, 8> PAGE_KIND_NAMES = {{
    {PageKind::bundestag_overview, "bundestag_overview"},
    {PageKind::bundestag_institute, "bundestag_institute"},
    {PageKind::bundestag_archive, "bundestag_archive"},
    {PageKind::bundestag_laender, "bundestag_laender"},
    {PageKind::landtag, "landtag"},
    {PageKind::europawahl, "europawahl"},
    {PageKind::landtag_index, "landtag_index"},
    {PageKind::other, "other"},
}};

constexpr std::array<std::pair<RowKind, std::string_view>, 3> ROW_KIND_NAMES = {{
    {RowKind::poll, "poll"},
    {RowKind::election_result, "election_result"},
    {RowKind::average, "average"},
}};

// A kind without a pair gives an empty view. The names are string literals, so the returned view
// stays valid for the whole run.
template <typename Kind, std::size_t N>
std::string_view name_of(const std::array<std::pair<Kind, std::string_view>, N>& names, Kind kind) {
  for (const auto& [known, name] : names) {
    if (known == kind) return name;
  }
  return {};
}

template <typename Kind, std::size_t N>
std::optional<Kind> kind_named(const std::array<std::pair<Kind, std::string_view>, N>& names, std::string_view name) {
  for (const auto& [kind, known] : names) {
    if (known == name) return kind;
  }
  return std::nullopt;
}

// `what` only shapes the message: stored_row_kind("polls") throws with "unknown row kind" and the
// quoted text.
template <typename Kind, std::size_t N>
Kind stored_kind(const std::array<std::pair<Kind, std::string_view>, N>& names, std::string_view name,
                 std::string_view what) {
  if (const std::optional<Kind> kind = kind_named(names, name)) return *kind;
  throw std::runtime_error("the poll database holds an unknown " + std::string(what) + " kind: \"" +
                           std::string(name) + "\"");
}

}  // namespace

bool is_poll_page(PageKind kind) {
  return std::find(POLL_PAGE_KINDS.begin(), POLL_PAGE_KINDS.end(), kind) != POLL_PAGE_KINDS.end();
}

std::string_view page_kind_name(PageKind kind) { return name_of(PAGE_KIND_NAMES, kind); }
std::string_view row_kind_name(RowKind kind) { return name_of(ROW_KIND_NAMES, kind); }
std::optional<PageKind> page_kind_named(std::string_view name) { return kind_named(PAGE_KIND_NAMES, name); }
std::optional<RowKind> row_kind_named(std::string_view name) { return kind_named(ROW_KIND_NAMES, name); }
PageKind stored_page_kind(std::string_view name) { return stored_kind(PAGE_KIND_NAMES, name, "page"); }
RowKind stored_row_kind(std::string_view name) { return stored_kind(ROW_KIND_NAMES, name, "row"); }

}  // namespace stimmwaage::scrape
