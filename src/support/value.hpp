#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace stimmwaage::support {

// One cell of a table or one column of a database row: absent, whole number, real or text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool is_missing(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// The value as text: a text as itself, an integer in decimal digits, a real as format_real
// writes it, and the empty text for an absent value.
std::string value_text(const Value& value);

}  // namespace stimmwaage::support
