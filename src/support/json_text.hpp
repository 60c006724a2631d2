#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/line_end.hpp"

namespace stimmwaage::support {

using Json = nlohmann::ordered_json;

// The stores' form: two spaces per level, ": " after names, "[]"/"{}" for empty containers,
// members in insertion order, non-ASCII as itself, no line break after the last bracket.
std::string json_indented(const Json& value, std::string_view line_end = LINE_END);

// The bundle's form: no whitespace at all.
std::string json_compact(const Json& value);

// One line with ", " and ": " between items; with sort_keys, object members by name.
std::string json_spaced(const Json& value, bool sort_keys = false);

// Single JSON tokens exactly as the writers above write them, for output streamed record by
// record: a text quoted and escaped (ill-formed UTF-8 as U+FFFD), a real in its shortest
// round-trip form (null when not finite), an integer.
void append_json_string(std::string& out, std::string_view text);
void append_json_real(std::string& out, double value);
void append_json_integer(std::string& out, std::int64_t value);

// Parses a JSON text; no value when it is not valid JSON, including a text that starts
// with a byte-order mark. A text whose bytes are not valid UTF-8 is an error (throws
// std::runtime_error), and so is one nested more than 1000 levels deep, which the writers
// refuse as well.
std::optional<Json> parse_json(std::string_view text);

}  // namespace stimmwaage::support
