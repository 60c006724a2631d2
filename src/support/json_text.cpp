#include "support/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/number_text.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::support {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The writer recurses once per level; beyond this a corrupt or hostile file could exhaust a
// thread's stack. No store of ours comes near it.
constexpr std::size_t MAX_NESTING = 1000;

[[noreturn]] void too_deep() {
  throw std::runtime_error(fmt::format("JSON value nested deeper than {} levels", MAX_NESTING));
}

// Depth of brackets outside strings, without parsing.
bool nested_too_deeply(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MAX_NESTING) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// How one of the three text forms lays out items; indented forms put every item on a line
// of its own, the others put item_separator between items.
struct Layout {
  bool indented = false;
  std::string_view line_end;
  std::string_view item_separator = ",";
  std::string_view name_separator = ":";
  bool sort_keys = false;
};

bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!needs_escape(c)) continue;
    // Runs that need no escape are copied whole.
    out.append(text, plain, i - plain);
    plain = i + 1;
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0F];
    }
  }
  out.append(text, plain, text.size() - plain);
}

// Texts that reach the writer undecoded (page cells, file names) may hold broken UTF-8;
// a JSON text must not, so such pieces become U+FFFD instead of failing the whole write.
void append_string(std::string& out, std::string_view text) {
  out += '"';
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, replace_invalid_utf8(text));
  }
  out += '"';
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_real(std::string& out, double value) {
  // JSON has no literal for NaN or infinity.
  out += std::isfinite(value) ? format_real(value) : "null";
}

class Writer {
 public:
  explicit Writer(Layout layout) : layout_(layout) {}

  std::string text(const Json& value) {
    write(value, 0);
    return std::move(out_);
  }

 private:
  void write(const Json& value, std::size_t depth) {
    if (depth > MAX_NESTING) too_deep();
    switch (value.type()) {
      case Json::value_t::null: out_ += "null"; break;
      case Json::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; break;
      case Json::value_t::number_integer: append_integer(out_, value.get<std::int64_t>()); break;
      case Json::value_t::number_unsigned: append_integer(out_, value.get<std::uint64_t>()); break;
      case Json::value_t::number_float: append_real(out_, value.get<double>()); break;
      case Json::value_t::string: append_string(out_, value.get_ref<const std::string&>()); break;
      case Json::value_t::array: write_array(value, depth); break;
      case Json::value_t::object: write_object(value, depth); break;
      case Json::value_t::binary:
      case Json::value_t::discarded: throw std::invalid_argument("value has no JSON text");
    }
  }

  void write_array(const Json& array, std::size_t depth) {
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Json& element : array) {
      begin_item(first, depth + 1);
      write(element, depth + 1);
    }
    end_container(depth);
    out_ += ']';
  }

  void write_object(const Json& object, std::size_t depth) {
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto& [name, member] : members(object)) {
      begin_item(first, depth + 1);
      append_string(out_, *name);
      out_ += layout_.name_separator;
      write(*member, depth + 1);
    }
    end_container(depth);
    out_ += '}';
  }

  std::vector<std::pair<const std::string*, const Json*>> members(const Json& object) const {
    std::vector<std::pair<const std::string*, const Json*>> list;
    list.reserve(object.size());
    for (const auto& item : object.items()) list.emplace_back(&item.key(), &item.value());
    // std::string compares as unsigned bytes, which for UTF-8 is code-point order.
    if (layout_.sort_keys) {
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    }
    return list;
  }

  void begin_item(bool& first, std::size_t depth) {
    if (!first) out_ += layout_.item_separator;
    first = false;
    if (layout_.indented) new_line(depth);
  }

  void end_container(std::size_t depth) {
    if (layout_.indented) new_line(depth);
  }

  void new_line(std::size_t depth) {
    out_ += layout_.line_end;
    out_.append(2 * depth, ' ');
  }

  Layout layout_;
  std::string out_;
};

}  // namespace

void append_json_string(std::string& out, std::string_view text) { append_string(out, text); }
void append_json_real(std::string& out, double value) { append_real(out, value); }
void append_json_integer(std::string& out, std::int64_t value) { append_integer(out, value); }

std::string json_indented(const Json& value, std::string_view line_end) {
  return Writer(Layout{.indented = true, .line_end = line_end, .item_separator = ",", .name_separator = ": ", .sort_keys = false})
      .text(value);
}

std::string json_compact(const Json& value) { return Writer(Layout{}).text(value); }

std::string json_spaced(const Json& value, bool sort_keys) {
  return Writer(Layout{.indented = false, .line_end = {}, .item_separator = ", ", .name_separator = ": ", .sort_keys = sort_keys})
      .text(value);
}

std::optional<Json> parse_json(std::string_view text) {
  // Bytes that are not UTF-8 are a broken file, not merely unparsable JSON: callers must
  // see that as an error rather than quietly falling back.
  if (!is_valid_utf8(text)) throw std::runtime_error("JSON text is not valid UTF-8");
  // The parser would skip a byte-order mark; our files never carry one, so such a text
  // counts as not JSON.
  if (text.starts_with(BYTE_ORDER_MARK)) return std::nullopt;
  if (nested_too_deeply(text)) too_deep();
  Json value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace stimmwaage::support
