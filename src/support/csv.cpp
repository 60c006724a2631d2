#include "support/csv.hpp"

#include <array>

#include <algorithm>
#include <stdexcept>
#include <variant>

#include <fmt/format.h>

#include "support/atomic_file.hpp"
#include "support/number_text.hpp"

namespace stimmwaage::support {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A numeric column with a gap or with any real is a column of reals (a gap cannot be a whole
// number); its whole numbers are then written with ".0".
std::vector<bool> columns_of_reals(const Table& table) {
  std::vector<bool> reals(table.columns.size(), false);
  for (std::size_t column = 0; column < table.columns.size(); ++column) {
    bool numbers_only = true, any_number = false, any_missing = false, any_real = false;
    for (const auto& row : table.rows) {
      const Value& value = row[column];
      any_missing = any_missing || is_missing(value);
      any_real = any_real || std::holds_alternative<double>(value);
      any_number = any_number || std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value);
      numbers_only = numbers_only && !std::holds_alternative<std::string>(value);
    }
    reals[column] = numbers_only && any_number && (any_missing || any_real);
  }
  return reals;
}

std::string field_text(const Value& value, bool as_real) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    // Digits plus ".0" rather than a conversion to double, which would round large numbers.
    return as_real ? fmt::format("{}.0", *integer) : fmt::format("{}", *integer);
  }
  if (const auto* real = std::get_if<double>(&value)) return format_real(*real);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

void append_line(std::string& out, const std::vector<std::string>& fields, std::string_view line_end) {
  // A line holding one empty field would read back as a blank line, which readers skip.
  if (fields.size() == 1 && fields.front().empty()) {
    out += "\"\"";
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
      append_csv_field(out, fields[i]);
    }
  }
  out += line_end;
}

void check_row_widths(const Table& table) {
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (table.rows[i].size() != table.columns.size()) {
      throw std::invalid_argument(fmt::format("CSV row {} has {} values for {} columns", i, table.rows[i].size(),
                                              table.columns.size()));
    }
  }
}

class CsvReader {
 public:
  std::vector<std::vector<std::string>> read(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool next_is = i + 1 < text.size();
      if (in_quotes_) {
        if (c != '"') {
          field_ += c;
        } else if (next_is && text[i + 1] == '"') {
          field_ += '"';
          ++i;
        } else {
          in_quotes_ = false;
        }
      } else if (c == ',') {
        end_field();
      } else if (c == '\r' || c == '\n') {
        end_record();
        if (c == '\r' && next_is && text[i + 1] == '\n') ++i;
      } else if (c == '"' && field_.empty() && !quoted_) {
        in_quotes_ = quoted_ = true;
      } else {
        // Like common lenient readers: a stray quote, or text after a closing quote, is kept.
        field_ += c;
      }
    }
    if (in_quotes_) throw std::runtime_error("CSV text ends inside a quoted field");
    end_record();
    return std::move(records_);
  }

 private:
  void end_field() {
    record_.push_back(std::move(field_));
    field_.clear();
    quoted_ = false;
  }

  void end_record() {
    const bool blank_line = record_.empty() && field_.empty() && !quoted_;
    if (blank_line) return;
    end_field();
    records_.push_back(std::move(record_));
    record_.clear();
  }

  std::vector<std::vector<std::string>> records_;
  std::vector<std::string> record_;
  std::string field_;
  bool in_quotes_ = false;
  bool quoted_ = false;  // the current field began with a quote
};

}  // namespace

namespace {

// The bytes that make a field need quotes: the separator, the quote itself and line breaks.
constexpr std::array<bool, 256> NEEDS_QUOTES = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
  return table;
}();

bool needs_quotes(char c) { return NEEDS_QUOTES[static_cast<unsigned char>(c)]; }

char* write_quoted(char* out, std::string_view field) {
  *out++ = '"';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  const std::size_t start = out.size();
  out.resize(start + 2 * field.size() + 2);  // the longest the field can become when quoted
  const char* end = write_csv_field(out.data() + start, field);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* write_csv_field(char* out, std::string_view field) {
  // Copied as it is scanned; a field that needs quotes after all is written again over it.
  char* at = out;
  for (const char c : field) {
    if (needs_quotes(c)) return write_quoted(out, field);
    *at++ = c;
  }
  return at;
}

std::string csv_text(const Table& table, std::string_view line_end) {
  // A table without columns has no header to write; it becomes a single line end.
  if (table.columns.empty()) return std::string(line_end);
  check_row_widths(table);
  const std::vector<bool> reals = columns_of_reals(table);
  std::string out;
  append_line(out, table.columns, line_end);
  std::vector<std::string> fields(table.columns.size());
  for (const auto& row : table.rows) {
    for (std::size_t column = 0; column < row.size(); ++column) fields[column] = field_text(row[column], reals[column]);
    append_line(out, fields, line_end);
  }
  return out;
}

void write_csv(const std::filesystem::path& path, const Table& table) { write_file_atomically(path, csv_text(table)); }

std::vector<std::vector<std::string>> parse_csv(std::string_view text) {
  // Spreadsheet programs put a byte-order mark in front of the files they save.
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  return CsvReader().read(text);
}

}  // namespace stimmwaage::support
