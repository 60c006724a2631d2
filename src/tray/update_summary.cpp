#include "tray/update_summary.hpp"

#include <vector>

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"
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

// A count in German digits ("1.234"), "0" when missing, other values as they are.
std::string count_text(const Json& record, const char* name) {
  const auto found = record.find(name);
  if (found != record.end() && found->is_number_integer()) return cache::display::integer_text(found->get<std::int64_t>());
  const auto text = member_text(record, name);
  return text.empty() ? "0" : text;
}

}  // namespace

std::string format_update_summary(const cache::ChangeEntries& entries) {
  if (entries.empty()) return std::string(texts::SUMMARY_WITHOUT_ENTRIES);
  const cache::ChangeEntry& first = entries.front();
  std::vector<std::string> lines;
  // Titles and details as a person reads them (parliaments, German dates, party names); the
  // change log keeps its stored texts.
  const auto title = first.title.empty() ? std::string() : cache::display::change_title(first);
  lines.push_back(title.empty() ? std::string(texts::SUMMARY_DEFAULT_TITLE) : title);
  const cache::ChangeEntry::Place where = first.place.value_or(cache::ChangeEntry::Place{});
  std::vector<std::string> place;
  auto jurisdiction = cache::display::jurisdiction_name(where.jurisdiction.value_or(""));
  if (!jurisdiction.empty()) place.push_back(std::move(jurisdiction));
  auto date = cache::display::date_text(where.publication_date.value_or(""));
  if (!date.empty()) place.push_back(std::move(date));
  auto institute = where.institute.value_or("");
  if (!institute.empty()) place.push_back(std::move(institute));
  if (!place.empty()) lines.push_back(join(place, texts::SUMMARY_FIELD_SEPARATOR));
  const auto stored_details = cache::display::change_details(first);
  const auto details = std::string(support::trim_unicode_space(stored_details));
  if (!details.empty()) lines.push_back(details);
  if (entries.size() > 1) {
    const auto more = static_cast<std::int64_t>(entries.size() - 1);
    lines.push_back("und " + cache::display::counted(more, texts::SUMMARY_MORE_ONE, texts::SUMMARY_MORE_MANY));
  }
  return join(lines, "\n");
}

std::string format_publish_detail(const std::optional<Json>& record) {
  if (!record || !record->is_object() || record->empty()) return std::string(texts::DETAIL_WITHOUT_RECORD);
  std::vector<std::string> parts;
  parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_TARGET), member_text(*record, "target")));
  parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_FILES), count_text(*record, "files")));
  const auto removed = record->find("removed");
  if (removed != record->end() && !is_zero_or_empty(*removed)) {
    parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_REMOVED), count_text(*record, "removed")));
  }
  return join(parts, texts::DETAIL_SEPARATOR);
}

cache::ChangeEntries test_prompt_entries(WallTime now) {
  cache::ChangeEntry entry;
  entry.title = texts::TEST_ENTRY_TITLE;
  entry.place = cache::ChangeEntry::Place{std::nullopt, std::string(texts::TEST_ENTRY_JURISDICTION),
                                          format_local_time(now, "%d.%m.%Y %H:%M"),
                                          std::string(texts::TEST_ENTRY_INSTITUTE)};
  entry.details = texts::TEST_ENTRY_DETAILS;
  return {entry};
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
