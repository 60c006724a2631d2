/*
 * Turns the change log into an Atom feed and writes it to the site folder. feed_entries picks the
 * data changes, sorts them newest first and cuts them to the limit. change_feed_text then writes
 * the feed's head and one entry for each of them through AtomWriter, a thin layer over libxml2's
 * text writer that collects the XML in memory. Every start needs its end, and finish comes last.
 * The picked entries point into the log's JSON, so the log must stay unchanged while the feed is
 * built.
 */
#include "cache/export/change_feed.hpp"

#include <libxml/xmlwriter.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"
#include "cache/monitor/change_entry.hpp"
#include "cache/store/json_members.hpp"
#include "support/atomic_file.hpp"
#include "support/digest.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

constexpr std::string_view ATOM_NAMESPACE = "http://www.w3.org/2005/Atom";
// Only these types reach the feed. A type added here also needs a case in type_label, or it is
// labelled "Zusammenfassung".
constexpr const char* DATA_CHANGE_TYPES[] = {"new_observation", "poll_value_changed", "coalition_majority_flip",
                                              "data_change_summary"};

bool is_data_change(const std::string& type) {
  for (const char* known : DATA_CHANGE_TYPES) {
    if (type == known) return true;
  }
  return false;
}

std::string type_label(const std::string& type) {
  if (type == "new_observation") return "Neue Beobachtung";
  if (type == "poll_value_changed") return "Werte geändert";
  if (type == "coalition_majority_flip") return "Mehrheit gekippt";
  // The summary type has no test of its own and ends up here.
  return "Zusammenfassung";
}

// A name-based UUID from the entry's own text (and its place among identical entries).
std::string entry_id(const Json& entry, std::size_t repeat) {
  // The first of several identical entries gets nothing appended, so its id is the same as if it
  // stood alone; the second is hashed with "#1" behind it.
  std::string hex = support::sha256_bytes(support::json_compact(entry) + (repeat ? fmt::format("#{}", repeat) : ""));
  // The first digit of the third group is the UUID's version; 5 marks a name-based one.
  hex[12] = '5';
  // The first digit of the fourth group must be 8, 9, a or b, the standard UUID variant. The
  // digit's two low bits choose among them: "e" is 14, 14 & 3 is 2, which gives "a".
  hex[16] = "89ab"[(hex[16] >= 'a' ? hex[16] - 'a' + 10 : hex[16] - '0') & 3];
  return fmt::format("urn:uuid:{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20, 12));
}

bool is_web_address(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

struct WriterDeleter {
  void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};
struct BufferDeleter {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

// libxml2 takes its text as unsigned UTF-8 bytes; the cast changes the type, not the bytes.
const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Calls must follow the nesting of the XML: attributes directly after start, before any text or
// child element, and one end for each start. The writer escapes characters such as "&" in texts
// and attribute values, so callers pass them plain.
class AtomWriter {
 public:
  AtomWriter() : buffer_(xmlBufferCreate()) {
    if (!buffer_) throw std::runtime_error("feed: no memory for the text");
    writer_.reset(xmlNewTextWriterMemory(buffer_.get(), 0));
    if (!writer_) throw std::runtime_error("feed: cannot start the XML writer");
    xmlTextWriterSetIndent(writer_.get(), 1);
    xmlTextWriterSetIndentString(writer_.get(), xml("  "));
    check(xmlTextWriterStartDocument(writer_.get(), "1.0", "UTF-8", nullptr));
  }
  void start(const char* name) { check(xmlTextWriterStartElement(writer_.get(), xml(name))); }
  void attribute(const char* name, const std::string& value) {
    check(xmlTextWriterWriteAttribute(writer_.get(), xml(name), xml(value.c_str())));
  }
  void end() { check(xmlTextWriterEndElement(writer_.get())); }
  void text(const std::string& text) { check(xmlTextWriterWriteString(writer_.get(), xml(text.c_str()))); }
  void element(const char* name, const std::string& text) {
    check(xmlTextWriterWriteElement(writer_.get(), xml(name), xml(text.c_str())));
  }
  void link(const std::string& rel, const std::string& type, const std::string& href) {
    start("link");
    attribute("rel", rel);
    if (!type.empty()) attribute("type", type);
    attribute("href", href);
    end();
  }
  std::string finish() {
    check(xmlTextWriterEndDocument(writer_.get()));
    // Freeing the writer flushes what it still holds into the buffer, so this must happen before
    // the buffer is read. Nothing can be written afterwards.
    writer_.reset();
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer_.get())));
  }

 private:
  static void check(int result) {
    // libxml2's writer functions return the number of bytes written, or -1 on failure; zero is
    // therefore no error.
    if (result < 0) throw std::runtime_error("feed: the XML writer failed");
  }
  // Declared before the writer so that it is destroyed after it: the writer still flushes into
  // this buffer when it is freed.
  std::unique_ptr<xmlBuffer, BufferDeleter> buffer_;
  std::unique_ptr<xmlTextWriter, WriterDeleter> writer_;
};

// A data change of the log: the entry as its record, and as the log stores it, whose text the
// feed's id is derived from.
struct FeedEntry {
  ChangeEntry change;
  // Points into the change log and does not own it.
  const Json* stored;
};

// A log that is no object, or has no "entries" array, gives an empty list instead of an error.
std::vector<FeedEntry> feed_entries(const Json& change_log) {
  std::vector<FeedEntry> entries;
  if (!change_log.is_object()) return entries;
  const auto found = change_log.find("entries");
  if (found == change_log.end() || !found->is_array()) return entries;
  for (const Json& stored : *found) {
    if (!stored.is_object()) continue;
    ChangeEntry change = change_entry_from_json(stored);
    if (is_data_change(change.type)) entries.push_back({std::move(change), &stored});
  }
  // The log is kept newest first; entries of one check keep the order the check gave them.
  std::stable_sort(entries.begin(), entries.end(), [](const FeedEntry& a, const FeedEntry& b) {
    // The stamps are compared as text, which gives the order in time as long as they share one
    // form, such as "2026-12-21T04:19:02Z". An entry with an empty stamp goes last.
    return a.change.detected_at > b.change.detected_at;
  });
  // Cut only after sorting, so the oldest entries are the ones dropped.
  if (entries.size() > CHANGE_FEED_LIMIT) entries.resize(CHANGE_FEED_LIMIT);
  return entries;
}

// At most two parts, the details and the institute, each left out when empty; the summary can
// therefore be empty.
std::string entry_summary(const ChangeEntry& entry) {
  std::vector<std::string> lines;
  const std::string details = display::change_details(entry);
  if (!details.empty()) lines.push_back(details);
  if (entry.place && entry.place->institute && !entry.place->institute->empty()) {
    lines.push_back("Institut: " + *entry.place->institute);
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace

std::string change_feed_text(const Json& change_log, std::string_view site_url) {
  std::string site(site_url);
  if (!site.ends_with('/')) site += '/';
  const std::vector<FeedEntry> entries = feed_entries(change_log);
  // After the sort the first entry is the newest, so its stamp dates the feed. The log's own stamp
  // is used only when there are no entries.
  std::string updated = entries.empty() ? text_member(change_log, "updated_at") : entries.front().change.detected_at;
  // Atom requires this element, so a fixed date stands in when no stamp is known. Unlike the
  // current time, it leaves the text the same from one export to the next.
  if (updated.empty()) updated = "1970-01-01T00:00:00Z";

  AtomWriter atom;
  atom.start("feed");
  atom.attribute("xmlns", std::string(ATOM_NAMESPACE));
  atom.attribute("xml:lang", "de");
  atom.element("id", site + std::string(CHANGE_FEED_FILE));
  atom.element("title", "Stimmwaage – Datenänderungen");
  atom.element("subtitle", "Neue Umfragen, geänderte Werte und gekippte Mehrheiten, die der Stimmwaage Monitor erkannt hat");
  atom.element("updated", updated);
  atom.link("self", "application/atom+xml", site + std::string(CHANGE_FEED_FILE));
  atom.link("alternate", "text/html", site + "#changes");
  atom.start("author");
  atom.element("name", "Stimmwaage Monitor");
  atom.end();
  atom.element("generator", "Stimmwaage Monitor");

  std::unordered_map<std::string, std::size_t> seen;
  for (const FeedEntry& entry : entries) {
    const ChangeEntry& change = entry.change;
    // Counts earlier entries with the same text: the first gets 0, the second 1, which keeps their
    // ids apart.
    const std::size_t repeat = seen[support::json_compact(*entry.stored)]++;
    atom.start("entry");
    atom.element("id", entry_id(*entry.stored, repeat));
    atom.element("title", display::change_title(change));
    atom.element("updated", change.detected_at.empty() ? updated : change.detected_at);
    atom.link("alternate", "text/html", is_web_address(change.url) ? change.url : site + "#changes");
    atom.start("category");
    atom.attribute("term", change.type);
    atom.attribute("label", type_label(change.type));
    atom.end();
    // Written in single steps because element() leaves no room for the type attribute.
    atom.start("summary");
    atom.attribute("type", "text");
    atom.text(entry_summary(change));
    atom.end();
    atom.end();
  }
  atom.end();
  return atom.finish();
}

void write_change_feed(const RuntimePaths& paths, const Json& change_log, std::string_view site_url) {
  // The whole text is built before the file is touched, so an exception while building leaves an
  // existing feed as it was.
  support::write_file_atomically(paths.site_dir / CHANGE_FEED_FILE, change_feed_text(change_log, site_url));
}

}  // namespace stimmwaage::cache
