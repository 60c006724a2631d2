#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "support/json_text.hpp"

namespace stimmwaage::tray {

// What one check result means for the user: the first of data changes, changed pages, fetch
// errors and nothing decides.
struct CheckDecision {
  std::size_t changed_count = 0;    // C
  std::size_t page_change_count = 0;  // P
  std::size_t error_count = 0;      // E
  bool raise_alert = false;         // data changes were found
  // The entries that the publish window shows; none when nothing is to be published.
  std::optional<support::Json> entries_to_publish;
  std::string status_text;          // the status line before the publication's suffix
};

CheckDecision decide_check(const support::Json& check_result);

// "1 relevante Datenänderung gefunden", "2 relevante Datenänderungen gefunden": the status line
// and the notification.
std::string data_changes_found_text(std::size_t count);

// The publish window's text once a publication has returned its record.
std::string publish_done_text(const support::Json& publish_result);

}  // namespace stimmwaage::tray
