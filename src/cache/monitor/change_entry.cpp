/*
 * Converts change log entries to JSON and back. Writing leaves out absent optional members, and
 * reading takes a missing key as an absent value, so the difference between absent and present
 * survives the round trip. The four place members are the exception: they are written together or
 * not at all, with null for an unknown one.
 */
#include "cache/monitor/change_entry.hpp"

#include "cache/store/json_members.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// A null or a value of another type counts as absent, which is how the nulls written by
// text_or_null come back as empty optionals.
std::optional<std::string> optional_text(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Unlike optional_text, this keeps a member of any type, including an explicit null, which then
// counts as present.
std::optional<Json> optional_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return std::nullopt;
  return *found;
}

}  // namespace

Json to_json(const ChangeEntry& entry) {
  Json json = Json::object();
  json["detected_at"] = entry.detected_at;
  json["type"] = entry.type;
  json["title"] = entry.title;
  json["url"] = entry.url;
  if (entry.old_hash) json["old_hash"] = *entry.old_hash;
  if (entry.new_hash) json["new_hash"] = *entry.new_hash;
  if (entry.place) {
    json["election_type"] = text_or_null(entry.place->election_type);
    json["jurisdiction"] = text_or_null(entry.place->jurisdiction);
    json["publication_date"] = text_or_null(entry.place->publication_date);
    json["institute"] = text_or_null(entry.place->institute);
  }
  json["details"] = entry.details;
  if (entry.old_values) json["old_values"] = *entry.old_values;
  if (entry.new_values) json["new_values"] = *entry.new_values;
  return json;
}

Json to_json(const ChangeEntries& entries) {
  Json json = Json::array();
  for (const ChangeEntry& entry : entries) json.push_back(to_json(entry));
  return json;
}

ChangeEntry change_entry_from_json(const Json& json) {
  ChangeEntry entry;
  // Anything but an object yields a default entry instead of an error.
  if (!json.is_object()) return entry;
  entry.detected_at = text_member(json, "detected_at");
  entry.type = text_member(json, "type");
  entry.title = text_member(json, "title");
  entry.url = text_member(json, "url");
  entry.old_hash = optional_text(json, "old_hash");
  entry.new_hash = optional_text(json, "new_hash");
  // One of the four keys is enough, even with a null value. A place whose members are all unknown
  // is written as four nulls and is therefore read back as a place, not as a missing one.
  const bool placed = json.contains("election_type") || json.contains("jurisdiction") ||
                      json.contains("publication_date") || json.contains("institute");
  if (placed) {
    entry.place = ChangeEntry::Place{optional_text(json, "election_type"), optional_text(json, "jurisdiction"),
                                     optional_text(json, "publication_date"), optional_text(json, "institute")};
  }
  entry.details = text_member(json, "details");
  entry.old_values = optional_member(json, "old_values");
  entry.new_values = optional_member(json, "new_values");
  return entry;
}

}  // namespace stimmwaage::cache
