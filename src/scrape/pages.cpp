/*
 * Decides from a page's address what the page is, which jurisdiction it covers, whether it belongs
 * to the crawl and what file name it is saved under, and picks a heading from its document. The
 * address functions work on the path of the URL and compare its beginning, end or inner parts.
 * jurisdiction_for_url builds on page_kind, while is_relevant_url applies its own, narrower rules.
 * page_heading walks the document with a visitor that collects candidates and then chooses by
 * preference.
 */
#include "scrape/pages.hpp"

#include <algorithm>

#include "scrape/text_parsing.hpp"
#include "support/patterns.hpp"
#include "support/unicode_space.hpp"
#include "support/url.hpp"

namespace stimmwaage::scrape {

namespace {

bool ends_with(std::string_view text, std::string_view end) { return text.ends_with(end); }
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The result is a view into the argument, so callers must keep the path's string alive while they
// use it.
std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view file_stem(std::string_view path) {
  const std::string_view name = last_segment(path);
  const std::size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// Tied to the end of the path only, so it is meant for contains() and accepts any prefix before
// "/umfragen/". Other archive files, without a four-digit name, do not match.
const support::Pattern& yearly_archive_path() {
  static const support::Pattern pattern(R"(/umfragen/archiv/\d{4}\.htm$)");
  return pattern;
}
const support::Pattern& state_page_path() {
  static const support::Pattern pattern(R"(/umfragen/landtage/[^/]+\.htm$)");
  return pattern;
}
// "[^/]+" stops at the next slash, so files in subfolders such as "landtage/" do not match here.
const support::Pattern& poll_folder_page_path() {
  static const support::Pattern pattern(R"(/umfragen/[^/]+\.htm$)");
  return pattern;
}

bool is_file_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

// Pages directly in the poll folder that hold no polls (the overview is crawled under its
// folder address only).
constexpr std::array<std::string_view, 5> SKIPPED_POLL_FOLDER_FILES = {
    "faq.htm", "index.htm", "links.htm", "europa.htm", "methodik.htm"};

}  // namespace

// The loop runs over START_PATHS, which must not hold more than the four entries the result has
// room for.
std::array<std::string, 4> start_urls(const support::SiteAddress& site) {
  std::array<std::string, 4> urls;
  for (std::size_t i = 0; i < START_PATHS.size(); ++i) urls[i] = site.base + std::string(START_PATHS[i]);
  return urls;
}

// The tests go from narrow to broad and their order decides the result.
// "/umfragen/landtage/index.htm" would also pass the state page test, and
// "/umfragen/europawahl.htm" and "/umfragen/index.htm" would also pass the institute test at the
// end.
PageKind page_kind(std::string_view url) {
  const std::string path = support::url_path(url);
  if (ends_with(path, "/umfragen/landtage/") || ends_with(path, "/umfragen/landtage/index.htm")) {
    return PageKind::landtag_index;
  }
  if (contains(path, "/umfragen/landtage/") && ends_with(path, ".htm")) return PageKind::landtag;
  if (ends_with(path, "/umfragen/europawahl.htm")) return PageKind::europawahl;
  if (ends_with(path, "/umfragen/laender.htm")) return PageKind::bundestag_laender;
  if (contains(path, "/umfragen/archiv/")) return PageKind::bundestag_archive;
  if (ends_with(path, "/umfragen/") || ends_with(path, "/umfragen/index.htm")) {
    return PageKind::bundestag_overview;
  }
  if (contains(path, "/umfragen/") && ends_with(path, ".htm")) return PageKind::bundestag_institute;
  return PageKind::other;
}

// The section matters only for the page of polls by state, where one address covers many
// jurisdictions. The index of state pages and other pages give an empty string.
std::string jurisdiction_for_url(std::string_view url, std::string_view section) {
  const PageKind kind = page_kind(url);
  if (kind == PageKind::europawahl || kind == PageKind::bundestag_archive || kind == PageKind::bundestag_overview ||
      kind == PageKind::bundestag_institute) {
    return "Deutschland";
  }
  if (kind == PageKind::landtag) {
    // Held in a named string because the stem is a view into it.
    const std::string path = support::url_path(url);
    const std::string_view stem = file_stem(path);
    const auto* entry = std::find_if(STATE_BY_SLUG.begin(), STATE_BY_SLUG.end(),
                                     [stem](const auto& pair) { return pair.first == stem; });
    // A file name missing from the table is used as the jurisdiction itself, so a new state page
    // still gets a distinct value.
    return std::string(entry != STATE_BY_SLUG.end() ? entry->second : stem);
  }
  if (kind == PageKind::bundestag_laender) {
    std::string without(section);
    replace_every(without, "(Bundestagswahl)", "");
    const std::string state = ascii_state_name(support::trim_unicode_space(without));
    // Without a usable section the collective name stands in for a single state.
    return state.empty() ? "Bundeslaender" : state;
  }
  return "";
}

// Just these two spellings are rewritten, wherever they occur in the text; other umlauts pass
// through unchanged.
std::string ascii_state_name(std::string_view text) {
  std::string cleaned = clean_text(text);
  replace_every(cleaned, "Baden-Württemberg", "Baden-Wuerttemberg");
  replace_every(cleaned, "Thüringen", "Thueringen");
  return cleaned;
}

bool is_relevant_url(std::string_view url, const support::SiteAddress& site) {
  const std::string address = support::drop_fragment(url);
  const bool on_site = address.starts_with(site.base);
  // What follows the base must begin with the poll folder, so an address that merely shares the
  // base as a text prefix is refused.
  if (!on_site || !std::string_view(address).substr(site.base.size()).starts_with("/umfragen/")) return false;
  const std::string path = support::url_path(address);
  if (ends_with(path, "/umfragen/") || ends_with(path, "/umfragen/landtage/") ||
      ends_with(path, "/umfragen/laender.htm") || ends_with(path, "/umfragen/europawahl.htm") ||
      yearly_archive_path().contains(path) || state_page_path().contains(path)) {
    return true;
  }
  // Remaining addresses must be files directly in the poll folder and not on the skip list;
  // everything else is left out of the crawl.
  if (!poll_folder_page_path().contains(path)) return false;
  const std::string_view name = last_segment(path);
  return std::find(SKIPPED_POLL_FOLDER_FILES.begin(), SKIPPED_POLL_FOLDER_FILES.end(), name) ==
         SKIPPED_POLL_FOLDER_FILES.end();
}

// "/umfragen/landtage/bayern.htm" becomes "umfragen_landtage_bayern.htm.html". Outer slashes are
// trimmed first, so "/umfragen/" gives "umfragen.html", and a path of slashes alone becomes
// "index.html".
std::string safe_filename(std::string_view url) {
  const std::string full_path = support::url_path(url);
  std::string_view path = full_path;
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) return "index.html";
  // Byte by byte, so that bytes which are no valid UTF-8 turn into "_" as well instead of
  // reaching the file system.
  std::string name;
  // Remembers whether the previous byte was replaced, so that a run gives a single "_"; a two-byte
  // umlaut therefore does not become "__".
  bool in_run = false;
  for (const char c : path) {
    const bool kept = is_file_name_character(c);
    if (kept) {
      name += c;
    } else if (!in_run) {
      name += '_';
    }
    in_run = !kept;
  }
  return name + ".html";
}

namespace {

// The first title table of a page, and the first title element and h1 or h2 heading before
// it, in one walk that ends at the title table (without one, the walk covers the whole page).
class TitleCandidates final : public support::HtmlVisitor {
 public:
  explicit TitleCandidates(bool wants_title_table) : wants_title_table_(wants_title_table) {}

  support::WalkStep open(support::HtmlElement element) override {
    // Once the walk is done, every further element is skipped with its subtree, so the candidates
    // found so far stay as they are.
    if (done()) return support::WalkStep::skip;
    const std::string_view tag = element.tag();
    if (tag == "table" && wants_title_table_ && element.has_class("title")) {
      title_table = element;
    } else if (tag == "title" && !title) {
      title = element;
    } else if ((tag == "h1" || tag == "h2") && !heading) {
      heading = element;
    }
    return support::WalkStep::enter;
  }

  std::optional<support::HtmlElement> title_table;
  std::optional<support::HtmlElement> title;
  std::optional<support::HtmlElement> heading;

 private:
  // A title table ends either kind of walk. When none is wanted, the title element ends it,
  // because page_heading prefers that to a heading and needs nothing after it.
  bool done() const { return title_table || (!wants_title_table_ && title); }
  bool wants_title_table_;
};

}  // namespace

// Prefers the title table's text, then the title element, then the first h1 or h2, and returns an
// empty string without any of them. A bracket at the end of the title table's text is cut off, so
// "Bayern [Archiv]" becomes "Bayern".
std::string page_heading(const support::HtmlDocument& document) {
  static const support::Pattern trailing_bracket(R"(\s*\[\s*.*?\s*\]\s*$)");
  TitleCandidates found(true);
  document.walk(found);
  if (found.title_table) {
    const std::string heading = trailing_bracket.replace_all(clean_text(found.title_table->text()), "");
    const std::string_view trimmed = support::trim_unicode_space(heading);
    if (!trimmed.empty()) return std::string(trimmed);
    // The title element or heading may stand after an empty title table.
    TitleCandidates beyond(false);
    // The second walk starts again from the top, so its finds can replace the first walk's without
    // losing a candidate that is still needed.
    document.walk(beyond);
    found.title = beyond.title;
    found.heading = beyond.heading;
  }
  if (found.title) return clean_text(found.title->text());
  return found.heading ? clean_text(found.heading->text()) : std::string();
}

}  // namespace stimmwaage::scrape
