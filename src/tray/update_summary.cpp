#include "tray/update_summary.hpp"

#include <vector>

#include <fmt/format.h>

#include "support/unicode_space.hpp"
#include "tray/local_time.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

namespace {

using support::Json;

// A member as text: strings as they are, numbers and the like in their JSON form, "" when
// missing or null.
std::string member_text(const Json& record, const char* name) {
  if (!record.is_object()) return "";
  const auto found = record.find(name);
  if (found == record.end() || found->is_null()) return "";
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

bool is_zero_or_empty(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_number()) return value == 0;
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_string() || value.is_array() || value.is_object()) return value.empty();
  return false;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

}  // namespace

std::string format_update_summary(const Json& entries) {
  if (!entries.is_array() || entries.empty()) return std::string(texts::SUMMARY_WITHOUT_ENTRIES);
  const Json& first = entries.front();
  std::vector<std::string> lines;
  const auto title = member_text(first, "title");
  lines.push_back(title.empty() ? std::string(texts::SUMMARY_DEFAULT_TITLE) : title);
  std::vector<std::string> place;
  for (const char* name : {"jurisdiction", "publication_date", "institute"}) {
    auto text = member_text(first, name);
    if (!text.empty()) place.push_back(std::move(text));
  }
  if (!place.empty()) lines.push_back(join(place, texts::SUMMARY_FIELD_SEPARATOR));
  const auto details = std::string(support::trim_unicode_space(member_text(first, "details")));
  if (!details.empty()) lines.push_back(details);
  if (entries.size() > 1) lines.push_back(fmt::format(fmt::runtime(texts::SUMMARY_MORE), entries.size() - 1));
  return join(lines, "\n");
}

std::string format_publish_detail(const std::optional<Json>& record) {
  if (!record || !record->is_object() || record->empty()) return std::string(texts::DETAIL_WITHOUT_RECORD);
  std::vector<std::string> parts;
  parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_TARGET), member_text(*record, "target")));
  const auto files = member_text(*record, "files");
  parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_FILES), files.empty() ? "0" : files));
  const auto removed = record->find("removed");
  if (removed != record->end() && !is_zero_or_empty(*removed)) {
    parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_REMOVED), member_text(*record, "removed")));
  }
  return join(parts, texts::DETAIL_SEPARATOR);
}

Json test_prompt_entries(WallTime now) {
  const std::string stamp = format_local_time(now, "%d.%m.%Y %H:%M");
  Json entry = Json::object();
  entry["title"] = texts::TEST_ENTRY_TITLE;
  entry["jurisdiction"] = texts::TEST_ENTRY_JURISDICTION;
  entry["publication_date"] = stamp;
  entry["institute"] = texts::TEST_ENTRY_INSTITUTE;
  entry["details"] = texts::TEST_ENTRY_DETAILS;
  return Json::array({entry});
}

Json test_prompt_record(const std::string& publish_target) {
  Json record = Json::object();
  record["target"] = publish_target;
  record["files"] = 0;
  record["removed"] = 0;
  record["status"] = "test";
  return record;
}

}  // namespace stimmwaage::tray
