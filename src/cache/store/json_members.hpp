#pragma once

#include <string>
#include <utility>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// Appends a member whose name the caller knows to be new. An ordered object looks names up
// one by one, so filling a large one through operator[] costs time quadratic in its size.
inline void append_new_member(support::Json& object, std::string name, support::Json value) {
  if (!object.is_object()) object = support::Json::object();
  auto& members = object.get_ref<support::Json::object_t&>();
  static_cast<support::Json::object_t::Container&>(members).emplace_back(std::move(name), std::move(value));
}

// The text of a member, or the empty text when it is missing, null or not a text.
inline std::string text_member(const support::Json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

// The object's member of that name, null when it has none.
inline support::Json member_or_null(const support::Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? support::Json() : *found;
}

}  // namespace stimmwaage::cache
