#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cache/monitor/change_entry.hpp"
#include "support/json_text.hpp"

// What a person reads: German numbers, dates and local times, party, coalition and parliament
// names with their umlauts, singular and plural. The data files keep their identifiers
// ("GRUENE", "Union-Gruene", "bundestag"); these turn them into the forms the windows, the
// notifications, the status line and the feed show.
namespace stimmwaage::cache::display {

// 9000 -> "9.000", -1234 -> "-1.234".
std::string integer_text(std::int64_t value);

// With exactly `digits` places after the comma: (30.0, 1) -> "30,0", (1234.5, 1) -> "1.234,5".
std::string decimal_text(double value, int digits);

// A share without needless zeros, at most two places: 13.0 -> "13 %", 4.5 -> "4,5 %".
std::string percent_text(double value);

// The count and the word in the form that goes with it: (1, "Seite", "Seiten") -> "1 Seite",
// (9000, ...) -> "9.000 Seiten".
std::string counted(std::int64_t count, std::string_view singular, std::string_view plural);

// "2025-11-07" -> "07.11.2025"; a text that is no ISO date stays as it is.
std::string date_text(std::string_view iso_date);

// A stored UTC time stamp ("2026-12-21T04:19:02Z") in this computer's local time:
// "21.12.2026, 05:19 Uhr". A text that is no such stamp stays as it is.
std::string local_time_text(std::string_view utc_stamp);

// "GRUENE" -> "Grüne", "OEDP" -> "ÖDP"; codes without a display name stay as they are.
std::string party_name(std::string_view code);

// "Union-Gruene" -> "Union-Grüne", "Rot-Gruen-Rot" -> "Rot-Grün-Rot", and a member list
// "CDU/CSU+AfD+GRUENE" -> "CDU/CSU + AfD + Grüne".
std::string coalition_name(std::string_view name);

// "Thueringen" -> "Thüringen", "Bundeslaender" -> "Bundesländer".
std::string jurisdiction_name(std::string_view jurisdiction);

// ("bundestag", "Deutschland") -> "Bundestag", ("landtag", "Bayern") -> "Landtag Bayern".
std::string parliament_name(std::string_view election_type, std::string_view jurisdiction);

// A party -> percent object as "CDU/CSU 30 %, SPD 16 %, Grüne 13 %" (familiar parties first).
std::string values_text(const support::Json& values);

// The title and the details of a change-log entry as a person reads them; the stored title
// and details stay what they are for the programs that read the log.
std::string change_title(const ChangeEntry& entry);
std::string change_details(const ChangeEntry& entry);

// The status file's message with the count in the right number:
// "1 relevante Datenänderungen gefunden" -> "1 relevante Datenänderung gefunden".
std::string status_message(std::string_view stored_message);

}  // namespace stimmwaage::cache::display
