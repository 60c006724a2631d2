/*
 * Converts a query row to a JSON object, one member for each column, by the type each value holds.
 */
#include "cache/store/row_json.hpp"

#include <type_traits>

namespace stimmwaage::cache {

support::Json value_json(const support::Value& value) {
  return std::visit(
      [](const auto& held) -> support::Json {
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
          return nullptr;
        } else {
          return held;
        }
      },
      value);
}

support::Json row_json(const support::Row& row) {
  support::Json object = support::Json::object();
  const auto& columns = row.columns();
  // Assigning by name means that of two columns with the same name the later value stays.
  for (std::size_t i = 0; i < columns.size(); ++i) object[columns[i]] = value_json(row[i]);
  return object;
}

}  // namespace stimmwaage::cache
