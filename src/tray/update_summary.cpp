/*
 * Turns change entries and publish records into the texts of the publish window, and makes the
 * sample data for its test. Both formatters collect the parts that have something to say in a
 * vector and join them at the end, so a missing value leaves neither an empty line nor a stray
 * separator.
 */
#include "tray/update_summary.hpp"

#include <vector>

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"
#include "support/unicode_space.hpp"
#include "tray/local_time.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

namespace {

// Whether a separator is due depends on the text so far and not on the position: "" followed by
// "a" gives just "a". The callers here pass parts that are not empty.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

}  // namespace

std::string format_update_summary(const cache::ChangeEntries& entries) {
  if (entries.empty()) return std::string(texts::SUMMARY_WITHOUT_ENTRIES);
  const cache::ChangeEntry& first = entries.front();
  std::vector<std::string> lines;
  // Titles and details as a person reads them (parliaments, German dates, party names); the
  // change log keeps its stored texts.
  const auto title = first.title.empty() ? std::string() : cache::display::change_title(first);
  // The first line is always there: the default title stands in for an empty stored title as well
  // as for an empty display title.
  lines.push_back(title.empty() ? std::string(texts::SUMMARY_DEFAULT_TITLE) : title);
  // An entry without a place is treated as one whose fields are all unset, so each field below
  // needs only its own fallback.
  const cache::ChangeEntry::Place where = first.place.value_or(cache::ChangeEntry::Place{});
  std::vector<std::string> place;
  auto jurisdiction = cache::display::jurisdiction_name(where.jurisdiction.value_or(""));
  if (!jurisdiction.empty()) place.push_back(std::move(jurisdiction));
  auto date = cache::display::date_text(where.publication_date.value_or(""));
  if (!date.empty()) place.push_back(std::move(date));
  auto institute = where.institute.value_or("");
  if (!institute.empty()) place.push_back(std::move(institute));
  // With a jurisdiction and an institute but no date the line has two parts and one separator;
  // with none of the three there is no line.
  if (!place.empty()) lines.push_back(join(place, texts::SUMMARY_FIELD_SEPARATOR));
  const auto stored_details = cache::display::change_details(first);
  const auto details = std::string(support::trim_unicode_space(stored_details));
  // Details made up of white space alone are empty after trimming and add no line.
  if (!details.empty()) lines.push_back(details);
  if (entries.size() > 1) {
    // Only the first entry is described, so three entries leave 2 to count. The test above keeps
    // the unsigned subtraction from being 0 here.
    const auto more = static_cast<std::int64_t>(entries.size() - 1);
    lines.push_back("und " + cache::display::counted(more, texts::SUMMARY_MORE_ONE, texts::SUMMARY_MORE_MANY));
  }
  return join(lines, "\n");
}

std::string format_publish_detail(const std::optional<cache::PublishRecord>& record) {
  if (!record) return std::string(texts::DETAIL_WITHOUT_RECORD);
  std::vector<std::string> parts;
  parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_TARGET), record->target));
  parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_FILES), cache::display::integer_text(record->files)));
  // The number of files is shown even when it is zero, removals only when there are some: "Ziel:
  // /srv/www | Dateien: 12" gains " | entfernt: 3" after three removals.
  if (record->removed != 0) {
    parts.push_back(fmt::format(fmt::runtime(texts::DETAIL_REMOVED), cache::display::integer_text(record->removed)));
  }
  return join(parts, texts::DETAIL_SEPARATOR);
}

cache::ChangeEntries test_prompt_entries(WallTime now) {
  cache::ChangeEntry entry;
  entry.title = texts::TEST_ENTRY_TITLE;
  // Place is filled by position, so this depends on the order of its fields; the first one stays
  // unset.
  entry.place = cache::ChangeEntry::Place{std::nullopt, std::string(texts::TEST_ENTRY_JURISDICTION),
                                          format_local_time(now, "%d.%m.%Y %H:%M"),
                                          std::string(texts::TEST_ENTRY_INSTITUTE)};
  entry.details = texts::TEST_ENTRY_DETAILS;
  // A list of one entry, so the summary has no line about further changes.
  return {entry};
}

// Sets only the status and the target; the remaining fields keep what PublishRecord gives them by
// default.
cache::PublishRecord test_prompt_record(const std::string& publish_target) {
  cache::PublishRecord record;
  record.status = "test";
  record.target = publish_target;
  return record;
}

}  // namespace stimmwaage::tray
