#pragma once

#include <optional>
#include <string>

#include "cache/monitor/change_entry.hpp"
#include "cache/publish/publish_record.hpp"
#include "tray/monitor_state.hpp"

namespace stimmwaage::tray {

// The publish window's summary of a list of change entries: the first entry's title, its
// place, date and institute, its details, and how many more entries follow.
std::string format_update_summary(const cache::ChangeEntries& entries);

// The publish window's detail line: target, files and removals of a publish record, or that
// monitoring goes on when there is no record.
std::string format_publish_detail(const std::optional<cache::PublishRecord>& record);

// The made-up entry and record of the update-prompt test.
cache::ChangeEntries test_prompt_entries(WallTime now);
cache::PublishRecord test_prompt_record(const std::string& publish_target);

}  // namespace stimmwaage::tray
