#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace stimmwaage::support {

// One cell of a table or one column of a database row: absent, whole number, real or text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool is_missing(const Value& value) { return std::holds_alternative<std::monostate>(value); }

}  // namespace stimmwaage::support
