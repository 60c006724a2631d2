/*
 * Writes each value or set of records as JSON twice in one pass: indented into a data file of its
 * own, and compact as one member of an object in a shared script file, the bundle. The constructor
 * opens that object, each write appends a member, and finish() closes and commits it, so finish()
 * has to come last. Both texts grow in buffers that are handed on between array elements or
 * records, which keeps large exports out of memory. write_site_data_bundle() stands apart and
 * replaces the same bundle file in one go from a complete object.
 */
#include "cache/export/site_data_writer.hpp"

#include <filesystem>
#include <variant>

#include "cache/export/canonical_names.hpp"
#include "support/line_end.hpp"

namespace stimmwaage::cache {

using support::Json;
using support::LINE_END;

namespace {

namespace fs = std::filesystem;

// The indented text of a value that stands one level deep in an array: every line after the
// first moves two spaces in. Strings never hold a raw line end, so each one is a line break.
void append_nested(std::string& out, const Json& value) {
  const std::string text = support::json_indented(value);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(LINE_END, start);
    if (end == std::string::npos) {
      out.append(text, start);
      return;
    }
    // The line end is copied along with its line, and the indent goes in only after it, so the
    // last line gains no trailing spaces. An element's member that stood two spaces in ends up
    // four in, and its closing brace moves from zero to two.
    out.append(text, start, end - start + LINE_END.size());
    out += "  ";
    start = end + LINE_END.size();
  }
}

// The member names of a statement's records in both layouts.
struct RecordLayout {
  std::vector<std::string> indented_names;  // line end, four spaces, "name": 
  std::vector<std::string> compact_names;   // "name":
  std::vector<NameColumn> name_columns;

  // Quotes and escapes the names once per statement instead of once per record. The three vectors
  // run in parallel: index i is column i in each.
  explicit RecordLayout(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      std::string quoted;
      support::append_json_string(quoted, name);
      indented_names.push_back(std::string(LINE_END) + "    " + quoted + ": ");
      compact_names.push_back(quoted + ":");
      name_columns.push_back(name == "institute" ? NameColumn::institute
                             : name == "client"  ? NameColumn::client
                                                 : NameColumn::none);
    }
  }
};

void append_value(std::string& out, const support::ValueView& value, NameColumn column, CanonicalNameCache& names) {
  if (std::holds_alternative<std::monostate>(value)) {
    out += "null";
  } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    support::append_json_integer(out, *integer);
  } else if (const auto* real = std::get_if<double>(&value)) {
    support::append_json_real(out, *real);
  } else {
    // Text is the only kind expected here; std::get throws for any other alternative. A number in
    // a name column was already written as a number above.
    const std::string_view text = std::get<std::string_view>(value);
    // An empty institute falls through to the plain text branch, while an empty client still goes
    // through the cache.
    if (column == NameColumn::institute && !text.empty()) {
      support::append_json_string(out, names.institute(text));
    } else if (column == NameColumn::client) {
      support::append_json_string(out, names.client(text));
    } else {
      support::append_json_string(out, text);
    }
  }
}

}  // namespace

// The lookup works on the view itself, and a string is built only for a spelling not seen before.
// The returned reference survives later insertions, because unordered_map keeps its elements in
// place when it rehashes.
const std::string& CanonicalNameCache::institute(std::string_view name) {
  auto found = institutes_.find(name);
  if (found == institutes_.end()) found = institutes_.emplace(std::string(name), canonical_institute_name(name)).first;
  return found->second;
}

const std::string& CanonicalNameCache::client(std::string_view name) {
  auto found = clients_.find(name);
  if (found == clients_.end()) found = clients_.emplace(std::string(name), canonical_client_name(name)).first;
  return found->second;
}

SiteDataWriter::SiteDataWriter(const RuntimePaths& paths)
    : data_dir_(paths.site_data_dir), bundle_(paths.site_dir / BUNDLE_FILE_NAME) {
  fs::create_directories(data_dir_);
  bundle_.buffer() += BUNDLE_PREFIX;
  bundle_.buffer() += '{';
}

// Leaves the bundle right after the colon, so the caller must append exactly one value before the
// next member begins. Repeated names are not detected.
void SiteDataWriter::begin_member(std::string_view member) {
  std::string& out = bundle_.buffer();
  if (!first_member_) out += ',';
  first_member_ = false;
  support::append_json_string(out, member);
  out += ':';
}

void SiteDataWriter::add_bundle_member(std::string_view member, const Json& value) {
  begin_member(member);
  bundle_.buffer() += support::json_compact(value);
  bundle_.drain_when_full();
}

void SiteDataWriter::write_value(std::string_view file_name, const Json& value) {
  BufferedFile file(data_dir_ / file_name);
  begin_member("data/" + std::string(file_name));
  // This reference stays good across the drains below, since draining empties the same string
  // object.
  std::string& bundle = bundle_.buffer();
  // Anything but a filled array is converted as one text. An empty array belongs here too, as the
  // loop below would put a line end between its brackets.
  if (!value.is_array() || value.empty()) {
    file.buffer() += support::json_indented(value);
    bundle += support::json_compact(value);
  } else {
    // Element by element, so that a large array is never held as one text.
    file.buffer() += '[';
    bundle += '[';
    bool first = true;
    for (const Json& element : value) {
      if (!first) {
        file.buffer() += ',';
        bundle += ',';
      }
      first = false;
      file.buffer() += LINE_END;
      file.buffer() += "  ";
      append_nested(file.buffer(), element);
      bundle += support::json_compact(element);
      file.drain_when_full();
      bundle_.drain_when_full();
    }
    file.buffer() += LINE_END;
    file.buffer() += ']';
    bundle += ']';
  }
  file.commit();
  bundle_.drain_when_full();
}

namespace {

// Every result row of a statement.
class StatementRecords final : public RecordSource {
 public:
  explicit StatementRecords(support::Statement& statement) : statement_(statement) {}
  std::vector<std::string> column_names() const override {
    std::vector<std::string> names;
    for (int i = 0; i < statement_.column_count(); ++i) names.push_back(statement_.column_name(i));
    return names;
  }
  bool next(std::vector<support::ValueView>& values) override {
    // Stepping moves the statement off the row that the previous views came from, so a record has
    // to be used up before the next call.
    if (!statement_.step()) return false;
    values.resize(static_cast<std::size_t>(statement_.column_count()));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = statement_.column_view(static_cast<int>(i));
    return true;
  }

 private:
  support::Statement& statement_;
};

}  // namespace

void SiteDataWriter::write_rows(std::string_view file_name, support::Statement& statement) {
  StatementRecords records(statement);
  write_records(file_name, records);
}

void SiteDataWriter::write_records(std::string_view file_name, RecordSource& source) {
  const RecordLayout layout(source.column_names());
  BufferedFile file(data_dir_ / file_name);
  begin_member("data/" + std::string(file_name));
  std::string scratch;
  std::vector<support::ValueView> values;
  bool first = true;
  while (source.next(values)) {
    std::string& text = file.buffer();
    std::string& bundle = bundle_.buffer();
    // The opening bracket waits for the first record, which lets an empty source end up as "[]" on
    // one line. Two records give "[", "," and the closing bracket after the loop.
    text += first ? "[" : ",";
    bundle += first ? "[" : ",";
    first = false;
    text += LINE_END;
    text += "  {";
    bundle += '{';
    for (std::size_t i = 0; i < layout.name_columns.size(); ++i) {
      // Each value is formatted once and appended to both texts. The source must deliver at least
      // as many values as it named columns, because the index is not checked.
      scratch.clear();
      append_value(scratch, values[i], layout.name_columns[i], names_);
      if (i > 0) {
        text += ',';
        bundle += ',';
      }
      text += layout.indented_names[i];
      text += scratch;
      bundle += layout.compact_names[i];
      bundle += scratch;
    }
    text += LINE_END;
    text += "  }";
    bundle += '}';
    file.drain_when_full();
    bundle_.drain_when_full();
  }
  // Still true only if the source gave no record, in which case no bracket has been written yet.
  if (first) {
    file.buffer() += "[]";
    bundle_.buffer() += "[]";
  } else {
    file.buffer() += LINE_END;
    file.buffer() += ']';
    bundle_.buffer() += ']';
  }
  file.commit();
}

void SiteDataWriter::finish() {
  // Closes the brace opened in the constructor; with no members the object is simply "{}".
  bundle_.buffer() += "};";
  bundle_.buffer() += LINE_END;
  bundle_.commit();
}

void write_site_data_bundle(const RuntimePaths& paths, const Json& bundle) {
  fs::create_directories(paths.site_data_dir);
  std::string text(BUNDLE_PREFIX);
  text += support::json_compact(bundle);
  text += ';';
  text += LINE_END;
  support::write_file_atomically(paths.site_dir / BUNDLE_FILE_NAME, text);
}

}  // namespace stimmwaage::cache
