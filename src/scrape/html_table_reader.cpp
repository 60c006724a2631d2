#include "scrape/html_table_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "support/ascii_case.hpp"
#include "support/html_document.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::scrape {

namespace {

using support::HtmlElement;
using support::WalkStep;

constexpr long NO_CELL = -1;

struct Cell {
  bool header = false;
  int colspan = 1;
  int rowspan = 1;
  std::size_t text_begin = 0;
  std::size_t text_end = 0;
};

struct Row {
  HtmlElement element;
  std::vector<long> cells;
};

// The rows of one table element, by where they stand in its markup.
struct TableParts {
  HtmlElement element;
  bool has_text = false;
  int open_tfoot = 0;
  std::vector<long> head;
  std::vector<long> tbody;
  std::vector<long> direct;
  std::vector<long> foot;
};

enum class Kind { table, thead, tbody, tfoot, row, cell, other };

struct OpenElement {
  Kind kind;
  long index;  // the table (for a table or one of its sections), the row or the cell
};

bool is_hidden(HtmlElement element) {
  const std::optional<std::string> style = element.attribute("style");
  if (!style) return false;
  std::string squeezed;
  for (char c : *style) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    squeezed += support::ascii_lower(c);
  }
  return squeezed.find("display:none") != std::string::npos;
}

bool has_visible_text(std::string_view piece) {
  return piece.find_first_not_of("\r\n") != std::string_view::npos;
}

// One pass over the document that records every table's rows and cells and, for the cells, the
// range of the visible text they hold. Texts stay in one buffer so that a cell's text (which
// includes the text of tables nested in it) costs nothing until it is read.
class StructureCollector final : public support::HtmlVisitor {
 public:
  WalkStep open(HtmlElement element) override {
    if (over_budget_) return WalkStep::skip;
    const std::string_view tag = element.tag();
    if (tag == "script" || tag == "style" || is_hidden(element)) return WalkStep::skip;
    if (tag == "br") {
      if (!open_tables_.empty()) text_ += '\n';
      return WalkStep::skip;
    }
    open_.push_back(classify(element, tag));
    return WalkStep::enter;
  }

  void close(HtmlElement /*element*/) override {
    const OpenElement done = open_.back();
    open_.pop_back();
    switch (done.kind) {
      case Kind::table: open_tables_.pop_back(); break;
      case Kind::tbody: open_tbody_tables_.pop_back(); break;
      case Kind::tfoot: --tables_[done.index].open_tfoot; break;
      case Kind::cell: cells_[done.index].text_end = text_.size(); break;
      default: break;
    }
  }

  void text(std::string_view piece) override {
    if (over_budget_ || open_tables_.empty()) return;
    text_ += piece;
    if (!has_visible_text(piece)) return;
    // Text counts for every table around it; the outer ones are marked already once an inner
    // one is.
    for (auto table = open_tables_.rbegin(); table != open_tables_.rend(); ++table) {
      if (tables_[*table].has_text) break;
      tables_[*table].has_text = true;
    }
  }

  bool over_budget() const { return over_budget_; }
  const std::string& text_buffer() const { return text_; }
  const std::vector<Cell>& cells() const { return cells_; }
  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<TableParts>& tables() const { return tables_; }

 private:
  OpenElement classify(HtmlElement element, std::string_view tag) {
    if (tag == "table") {
      const long table = static_cast<long>(tables_.size());
      tables_.emplace_back().element = element;
      open_tables_.push_back(table);
      return {Kind::table, table};
    }
    if (open_tables_.empty()) return {Kind::other, 0};
    const long table = open_tables_.back();
    if (tag == "thead") return {Kind::thead, table};
    if (tag == "tbody") {
      open_tbody_tables_.push_back(table);
      return {Kind::tbody, table};
    }
    if (tag == "tfoot") {
      ++tables_[table].open_tfoot;
      return {Kind::tfoot, table};
    }
    if (tag == "tr") return {Kind::row, add_row(element, table)};
    if ((tag == "td" || tag == "th") && open_.back().kind == Kind::row) {
      return {Kind::cell, add_cell(element, tag == "th")};
    }
    return {Kind::other, 0};
  }

  long add_row(HtmlElement element, long table) {
    const long row = static_cast<long>(rows_.size());
    rows_.push_back({element, {}});
    const OpenElement parent = open_.back();
    TableParts& own = tables_[table];
    const bool in_own_tbody = !open_tbody_tables_.empty() && open_tbody_tables_.back() == table;
    if (parent.kind == Kind::thead && parent.index == table) {
      own.head.push_back(row);
    } else if (in_own_tbody) {
      own.tbody.push_back(row);
    } else if (parent.kind == Kind::table) {
      own.direct.push_back(row);
    } else if (own.open_tfoot > 0) {
      own.foot.push_back(row);
    }
    // A row of a nested table also counts for the outer tables whose tbody holds it, up to the
    // listed depth.
    long last = table;
    std::size_t levels = 0;
    for (auto outer = open_tbody_tables_.rbegin(); outer != open_tbody_tables_.rend(); ++outer) {
      if (*outer == last || *outer == table) continue;
      if (++levels > MAX_LISTED_NESTING) break;
      last = *outer;
      tables_[*outer].tbody.push_back(row);
      if (!charge(1)) break;
    }
    charge(1);
    return row;
  }

  long add_cell(HtmlElement element, bool header) {
    const long cell = static_cast<long>(cells_.size());
    Cell added;
    added.header = header;
    const std::optional<std::string> colspan = element.attribute("colspan");
    const std::optional<std::string> rowspan = element.attribute("rowspan");
    added.colspan = span_value(colspan, MAX_COLSPAN);
    added.rowspan = span_value(rowspan, MAX_ROWSPAN);
    added.text_begin = text_.size();
    cells_.push_back(added);
    rows_[open_.back().index].cells.push_back(cell);
    charge(1);
    return cell;
  }

  // False once the page bound is reached.
  bool charge(std::size_t entries) {
    registered_ += entries;
    if (registered_ > MAX_PAGE_CELLS) over_budget_ = true;
    return !over_budget_;
  }

  std::string text_;
  std::vector<Cell> cells_;
  std::vector<Row> rows_;
  std::vector<TableParts> tables_;
  std::vector<OpenElement> open_;
  std::vector<long> open_tables_;
  std::vector<long> open_tbody_tables_;
  std::size_t registered_ = 0;
  bool over_budget_ = false;
};

// Where in the page's cell text the collapsing of cell_text has something to do: each line
// break or other control character, and each pair of white space characters in a row, as the
// byte range from the
// first one's start to the second one's end, in text order. Found in one pass over the page,
// so that the cells of nested tables, each of whose texts holds those of all the tables
// inside it, are not scanned one by one: that made a page of deep nesting take time growing
// with the square of its depth.
class RunMarks {
 public:
  explicit RunMarks(std::string_view text) {
    std::optional<std::size_t> space_start;  // of the white space character just before
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte & 0xC0) == 0x80) continue;  // inside a character
      const bool space = byte == ' ' || byte == '\t' || (byte >= 0x80 && support::regex_space_length(text, i) > 0);
      if (byte < 0x20 && byte != '\t') marks_.push_back({i, i + 1});
      if (space && space_start) marks_.push_back({*space_start, character_end(text, i)});
      space_start = space ? std::optional(i) : std::nullopt;
    }
  }

  // Whether a mark lies wholly inside the range. The marks' ends grow with their starts, so
  // the first mark starting inside it has the earliest end.
  bool any_inside(std::size_t begin, std::size_t end) const {
    const auto first = std::lower_bound(marks_.begin(), marks_.end(), begin,
                                        [](const Mark& mark, std::size_t offset) { return mark.begin < offset; });
    return first != marks_.end() && first->end <= end;
  }

 private:
  static std::size_t character_end(std::string_view text, std::size_t start) {
    std::size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
  }

  struct Mark {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Mark> marks_;
};

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// Whether a byte can start a line break or a white space character.
constexpr std::array<bool, 256> RUN_STARTS = [] {
  std::array<bool, 256> starts{};
  for (int byte = 0; byte < 256; ++byte) {
    starts[byte] = byte == ' ' || (byte >= '\t' && byte <= '\r') ||
                   support::may_start_unicode_space(static_cast<unsigned char>(byte));
  }
  return starts;
}();

// The length of the white space character at the offset, or 0; ASCII is decided here.
std::size_t space_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return RUN_STARTS[byte] ? 1 : 0;
  return RUN_STARTS[byte] ? support::regex_space_length(text, at) : 0;
}

// Every run of line breaks, and every run of two or more white space characters that does not
// start with a line break, made one space; the text between runs is copied piece by piece.
std::string collapse_runs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!RUN_STARTS[static_cast<unsigned char>(text[at])]) {
      ++at;
      continue;
    }
    std::size_t end = at;
    if (is_line_break(text[at])) {
      while (end < text.size() && is_line_break(text[end])) ++end;
    } else {
      const std::size_t length = space_length(text, at);
      if (length == 0 || space_length(text, at + length) == 0) {
        at += std::max<std::size_t>(length, 1);
        continue;
      }
      end = at + length;
      while (const std::size_t next = space_length(text, end)) end += next;
    }
    out.append(text.substr(copied, at - copied));
    out += ' ';
    copied = at = end;
  }
  out.append(text.substr(copied));
  return out;
}

// A cell's text, a piece of the page's cell text: trimmed, then every run of line breaks and
// every run of two or more white space characters made one space.
std::string cell_text(std::string_view buffer, std::size_t begin, std::size_t end, const RunMarks& marks) {
  const std::string_view trimmed = support::trim_unicode_space(buffer.substr(begin, end - begin));
  const auto trimmed_begin = static_cast<std::size_t>(trimmed.data() - buffer.data());
  if (!marks.any_inside(trimmed_begin, trimmed_begin + trimmed.size())) return std::string(trimmed);
  return collapse_runs(trimmed);
}

using Grid = std::vector<std::vector<long>>;  // cell numbers, NO_CELL where a row has none

struct Carried {
  long cell = NO_CELL;
  int rows_left = 0;
};

// Lays out one section's rows with their spans. A spanned-in cell keeps its column and the
// row's own cells take the free columns around it; a rowspan ends with the section. No value
// when the grid would grow past the table bounds.
class SpanLayout {
 public:
  explicit SpanLayout(const std::vector<Cell>& cells) : cells_(cells) {}

  bool add_section(const std::vector<const Row*>& rows, Grid& grid) {
    carried_.clear();
    for (const Row* row : rows) {
      std::vector<long> out;
      if (!lay_out(*row, out)) return false;
      entries_ += out.size();
      if (entries_ > MAX_TABLE_CELLS) return false;
      width_ = std::max(width_, out.size());
      grid.push_back(std::move(out));
    }
    return true;
  }

  std::size_t width() const { return width_; }

 private:
  bool lay_out(const Row& row, std::vector<long>& out) {
    std::size_t column = 0;
    for (long cell : row.cells) {
      const Cell& spec = cells_[static_cast<std::size_t>(cell)];
      for (int copy = 0; copy < spec.colspan; ++copy) {
        take_carried_from(column, out);
        if (column >= MAX_TABLE_COLUMNS) return false;
        put(out, column, cell);
        if (spec.rowspan > 1) {
          if (carried_.size() <= column) carried_.resize(column + 1);
          carried_[column] = {cell, spec.rowspan - 1};
        }
        ++column;
      }
    }
    // Spanned-in cells beyond the row's own cells stay in their columns; the gap stays empty.
    for (std::size_t later = column; later < carried_.size(); ++later) {
      if (carried_[later].rows_left > 0) {
        put(out, later, carried_[later].cell);
        --carried_[later].rows_left;
      }
    }
    while (!carried_.empty() && carried_.back().rows_left == 0) carried_.pop_back();
    return true;
  }

  void take_carried_from(std::size_t& column, std::vector<long>& out) {
    while (column < carried_.size() && carried_[column].rows_left > 0) {
      put(out, column, carried_[column].cell);
      --carried_[column].rows_left;
      ++column;
    }
  }

  static void put(std::vector<long>& out, std::size_t column, long cell) {
    if (out.size() <= column) out.resize(column + 1, NO_CELL);
    out[column] = cell;
  }

  const std::vector<Cell>& cells_;
  std::vector<Carried> carried_;
  std::size_t entries_ = 0;
  std::size_t width_ = 0;
};

std::string header_key(const ColumnHeader& header) {
  std::string key;
  for (const std::string& text : header) {
    key += text;
    key += '\x1F';
  }
  return key;
}

// Repeated names get ".1", ".2", ... on their last text, in the given order of columns.
void number_repeats(std::vector<ColumnHeader>& names, const std::vector<std::size_t>& order) {
  std::unordered_map<std::string, int> counts;
  for (std::size_t column : order) {
    ColumnHeader name = names[column];
    std::string key = header_key(name);
    int seen = counts[key];
    while (seen > 0) {
      counts[key] = seen + 1;
      name.back().push_back('.');
      name.back().append(std::to_string(seen));
      key = header_key(name);
      seen = counts[key];
    }
    names[column] = std::move(name);
    counts[key] = seen + 1;
  }
}

bool all_empty(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& text) { return text.empty(); });
}

std::vector<ColumnHeader> single_row_names(const std::vector<std::string>& row) {
  std::vector<ColumnHeader> names;
  std::vector<std::size_t> named;
  std::vector<std::size_t> unnamed;
  for (std::size_t column = 0; column < row.size(); ++column) {
    const bool empty = row[column].empty();
    names.push_back({empty ? "Unnamed: " + std::to_string(column) : row[column]});
    (empty ? unnamed : named).push_back(column);
  }
  // Given names keep their text; placeholders give way when a real name equals one.
  named.insert(named.end(), unnamed.begin(), unnamed.end());
  number_repeats(names, named);
  return names;
}

std::vector<ColumnHeader> column_names(const std::vector<std::vector<std::string>>& header_rows,
                                       std::size_t width) {
  std::vector<ColumnHeader> names;
  if (header_rows.empty()) {
    for (std::size_t column = 0; column < width; ++column) names.push_back({std::to_string(column)});
    return names;
  }
  std::vector<std::size_t> kept;
  for (std::size_t index = 0; index < header_rows.size(); ++index) {
    if (!all_empty(header_rows[index])) kept.push_back(index);
  }
  if (header_rows.size() == 1 || kept.size() <= 1) {
    return single_row_names(header_rows[kept.empty() ? 0 : kept.front()]);
  }
  std::vector<std::size_t> order;
  for (std::size_t column = 0; column < width; ++column) {
    ColumnHeader name;
    for (std::size_t level = 0; level < kept.size(); ++level) {
      const std::string& text = header_rows[kept[level]][column];
      name.push_back(text.empty() ? "Unnamed: " + std::to_string(column) + "_level_" +
                                        std::to_string(level)
                                  : text);
    }
    names.push_back(std::move(name));
    order.push_back(column);
  }
  number_repeats(names, order);
  return names;
}

// Turns the recorded structure into tables, within the page's bounds.
class TableBuilder {
 public:
  explicit TableBuilder(const StructureCollector& found) : found_(found), marks_(found.text_buffer()) {}

  // False when the page as a whole is beyond the bounds.
  bool build(const TableParts& parts, std::optional<HtmlTable>& table) {
    std::vector<const Row*> head = rows_of(parts.head);
    std::vector<const Row*> body = rows_of(parts.tbody);
    for (const Row* row : rows_of(parts.direct)) body.push_back(row);
    const std::vector<const Row*> foot = rows_of(parts.foot);
    if (head.empty()) {
      std::size_t leading = 0;
      while (leading < body.size() && all_header_cells(*body[leading])) ++leading;
      head.assign(body.begin(), body.begin() + static_cast<long>(leading));
      body.erase(body.begin(), body.begin() + static_cast<long>(leading));
    }
    Grid head_grid;
    Grid body_grid;
    SpanLayout layout(found_.cells());
    if (!layout.add_section(head, head_grid) || !layout.add_section(body, body_grid) ||
        !layout.add_section(foot, body_grid)) {
      return true;  // this table is unreadable; the others stand
    }
    const std::size_t width = layout.width();
    const std::size_t cells = (head_grid.size() + body_grid.size()) * width;
    if (width == 0 || cells > MAX_TABLE_CELLS) return true;
    page_cells_ += cells;
    if (page_cells_ > MAX_PAGE_CELLS) return false;
    HtmlTable out;
    std::vector<std::vector<std::string>> header_rows;
    for (const std::vector<long>& row : head_grid) header_rows.push_back(header_texts(row, width));
    out.columns = column_names(header_rows, width);
    for (const std::vector<long>& row : body_grid) out.rows.push_back(body_texts(row, width));
    if (page_text_ > MAX_PAGE_TEXT_BYTES) return false;
    out.element = parts.element;
    for (const Row* row : body) out.row_elements.push_back(row->element);
    for (const Row* row : foot) out.row_elements.push_back(row->element);
    table = std::move(out);
    return true;
  }

 private:
  std::vector<const Row*> rows_of(const std::vector<long>& numbers) const {
    std::vector<const Row*> out;
    for (long number : numbers) out.push_back(&found_.rows()[static_cast<std::size_t>(number)]);
    return out;
  }

  bool all_header_cells(const Row& row) const {
    return std::all_of(row.cells.begin(), row.cells.end(), [this](long cell) {
      return found_.cells()[static_cast<std::size_t>(cell)].header;
    });
  }

  // Spanned cells are rare; reading a text again for each copy is cheaper than keeping them.
  std::string text_of(long cell) {
    const Cell& spec = found_.cells()[static_cast<std::size_t>(cell)];
    std::string text = cell_text(found_.text_buffer(), spec.text_begin, spec.text_end, marks_);
    page_text_ += text.size();
    return text;
  }

  std::vector<std::string> header_texts(const std::vector<long>& row, std::size_t width) {
    std::vector<std::string> out(width);
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (row[column] != NO_CELL && page_text_ <= MAX_PAGE_TEXT_BYTES) out[column] = text_of(row[column]);
    }
    return out;
  }

  std::vector<std::optional<std::string>> body_texts(const std::vector<long>& row,
                                                     std::size_t width) {
    std::vector<std::optional<std::string>> out(width);
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (row[column] == NO_CELL || page_text_ > MAX_PAGE_TEXT_BYTES) continue;
      std::string text = text_of(row[column]);
      if (!text.empty()) out[column] = std::move(text);
    }
    return out;
  }

  const StructureCollector& found_;
  const RunMarks marks_;
  std::size_t page_cells_ = 0;
  std::size_t page_text_ = 0;
};

}  // namespace

int span_value(std::optional<std::string_view> text, int cap) {
  if (!text) return 1;
  std::string_view digits = support::trim_unicode_space(*text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                     [](char c) { return c >= '0' && c <= '9'; })) {
    return 1;
  }
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range || value > cap) return cap;
  if (error != std::errc() || end != digits.data() + digits.size() || value < 1) return 1;
  return static_cast<int>(value);
}

std::optional<std::vector<HtmlTable>> read_html_tables(const support::HtmlDocument& document) {
  StructureCollector found;
  document.walk(found);
  if (found.over_budget()) return std::nullopt;
  TableBuilder builder(found);
  std::vector<HtmlTable> tables;
  for (const TableParts& parts : found.tables()) {
    if (!parts.has_text) continue;
    std::optional<HtmlTable> table;
    if (!builder.build(parts, table)) return std::nullopt;
    if (table) tables.push_back(std::move(*table));
  }
  if (tables.empty()) return std::nullopt;
  return tables;
}

}  // namespace stimmwaage::scrape
