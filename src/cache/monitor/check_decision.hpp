#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The status line after a check: a count, then the singular or the plural words.
inline constexpr std::string_view DATA_CHANGE_FOUND = "relevante Datenänderung gefunden";
inline constexpr std::string_view DATA_CHANGES_FOUND = "relevante Datenänderungen gefunden";
inline constexpr std::string_view PAGE_CHANGE_ONLY = "geänderte Seite ohne Datenänderung";
inline constexpr std::string_view PAGE_CHANGES_ONLY = "geänderte Seiten ohne Datenänderung";
inline constexpr std::string_view CHECK_DONE_WITH_ERRORS = "Prüfung fertig, {}";  // counted errors
inline constexpr std::string_view ERROR_WORD = "Fehler";                           // singular and plural
inline constexpr std::string_view NO_CHANGES = "Keine Änderungen gefunden";
// Appended to it once a publication has run.
inline constexpr std::string_view PUBLISHED_SUFFIX = "; Webseite veröffentlicht";
inline constexpr std::string_view PUBLISH_FAILED_SUFFIX = "; Veröffentlichung fehlgeschlagen";
// What the publication's record says to the user.
inline constexpr std::string_view PUBLISH_DONE_OK = "Webseite ist fertig gebaut und veröffentlicht";
inline constexpr std::string_view PUBLISH_DONE_DEVIATIONS = "Webseite wurde kopiert, Prüfung meldet Abweichungen";
inline constexpr std::string_view PUBLISH_ERROR = "Webseite konnte nicht veröffentlicht werden: {}";  // error

// What one check result means for the user: the first of data changes, changed pages, fetch
// errors and nothing decides. The tray program and `stimmwaage_cache run` both act on it.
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

}  // namespace stimmwaage::cache
