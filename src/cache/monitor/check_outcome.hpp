#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stimmwaage::cache {

// How many entries of each kind a check found.
struct CheckCounts {
  std::size_t changed = 0;       // data-change entries
  std::size_t page_changed = 0;  // "page_changed" entries
  std::size_t errors = 0;        // "fetch_error" entries

  bool operator==(const CheckCounts&) const = default;
};

// What a check comes to: the first of data changes, changed pages, fetch errors and nothing.
enum class CheckOutcome { data_changes, page_changes, fetch_errors, no_changes };

CheckOutcome check_outcome(const CheckCounts& counts);

// The status file's message for an outcome ("2 relevante Datenänderungen gefunden",
// "Prüfung abgeschlossen, 3 Fehler", ...). The status file keeps this wording for the
// programs that read it; the status line has its own (below).
std::string status_file_message(const CheckCounts& counts);

// The status line's text for an outcome, before the publication's suffix ("1 relevante
// Datenänderung gefunden", "Prüfung fertig, 3 Fehler", ...).
std::string status_line_text(const CheckCounts& counts);

// "1 relevante Datenänderung gefunden", "2 relevante Datenänderungen gefunden": the status line
// and the notification.
std::string data_changes_found_text(std::size_t count);

// The status line's words.
inline constexpr std::string_view DATA_CHANGE_FOUND = "relevante Datenänderung gefunden";
inline constexpr std::string_view DATA_CHANGES_FOUND = "relevante Datenänderungen gefunden";
inline constexpr std::string_view PAGE_CHANGE_ONLY = "geänderte Seite ohne Datenänderung";
inline constexpr std::string_view PAGE_CHANGES_ONLY = "geänderte Seiten ohne Datenänderung";
inline constexpr std::string_view CHECK_DONE_WITH_ERRORS = "Prüfung fertig, {}";  // counted errors
inline constexpr std::string_view ERROR_WORD = "Fehler";                           // singular and plural
inline constexpr std::string_view NO_CHANGES = "Keine Änderungen gefunden";

// The status file's words.
inline constexpr std::string_view STATUS_DATA_CHANGES = "{} relevante Datenänderungen gefunden";
inline constexpr std::string_view STATUS_PAGE_CHANGES = "{} HTML-Änderungen ohne Daten-Diff";
inline constexpr std::string_view STATUS_ERRORS = "Prüfung abgeschlossen, {} Fehler";
inline constexpr std::string_view STATUS_NO_CHANGES = "Keine Änderungen gefunden";

}  // namespace stimmwaage::cache
