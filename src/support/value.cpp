/*
 * Tries each alternative with get_if, which gives null for a type not held, so an absent value
 * falls through to the empty text.
 */
#include "support/value.hpp"

#include "support/number_text.hpp"

namespace stimmwaage::support {

std::string value_text(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) return format_real(*real);
  return {};
}

}  // namespace stimmwaage::support
