/*
 * Holds the German texts of the publisher as fixed strings and as format patterns. The copying,
 * verdict and target checks fill the patterns with fmt::format, so the number and order of the {}
 * places must fit the arguments passed there. Refusal texts end up as the message of a
 * PublishRefused.
 */
#pragma once

#include <string_view>

namespace stimmwaage::cache {

// The publisher's own texts, as the user reads them in the publish window, the log and the label.
inline constexpr std::string_view SOURCE_MISSING = "Website-Quelle fehlt: {}";
// The first place takes the counted files, worded by display::counted from FILE_ONE or FILE_MANY,
// the second the target folder.
inline constexpr std::string_view PUBLISHED_MESSAGE = "Webseite veröffentlicht: {} nach {}";  // counted files
inline constexpr std::string_view FILE_ONE = "Datei";
inline constexpr std::string_view FILE_MANY = "Dateien";
// Used for exactly one failed check and has no place to fill; three failed checks give "aber 3
// Prüfdateien weichen ab" from the pattern below.
inline constexpr std::string_view VERIFY_FAILED_ONE = "Webseite kopiert, aber 1 Prüfdatei weicht ab";
inline constexpr std::string_view VERIFY_FAILED_MANY = "Webseite kopiert, aber {} Prüfdateien weichen ab";

inline constexpr std::string_view LABEL_NONE = "Letzte Veröffentlichung: noch keine";
inline constexpr std::string_view LABEL_PREFIX = "Letzte Veröffentlichung: ";
inline constexpr std::string_view LABEL_SEPARATOR = " | ";
inline constexpr std::string_view LABEL_ERROR = " | Fehler: ";
inline constexpr std::string_view LABEL_NO_TIME = "ohne Zeit";
inline constexpr std::string_view LABEL_NO_STATUS = "unbekannt";

// Why a publish target is refused before anything is copied or deleted.
inline constexpr std::string_view REFUSED_NO_TARGET = "Veröffentlichungsziel abgelehnt: kein Ordner angegeben";
inline constexpr std::string_view REFUSED_FILESYSTEM_ROOT =
    "Veröffentlichungsziel abgelehnt: {} ist die Wurzel eines Dateisystems";
inline constexpr std::string_view REFUSED_HOME =
    "Veröffentlichungsziel abgelehnt: {} ist der Benutzerordner oder ein Ordner darüber";
inline constexpr std::string_view REFUSED_APPLICATION =
    "Veröffentlichungsziel abgelehnt: {} ist der Anwendungsordner oder ein Ordner darüber";
inline constexpr std::string_view REFUSED_PROGRAM_FOLDER =
    "Veröffentlichungsziel abgelehnt: {} liegt im Daten- oder Cache-Ordner des Programms";
// Takes the target first and the source second, like the pattern after it; the other refusals with
// a place name only the target.
inline constexpr std::string_view REFUSED_INSIDE_SOURCE =
    "Veröffentlichungsziel abgelehnt: {} liegt in der Website-Quelle {}";
inline constexpr std::string_view REFUSED_CONTAINS_SOURCE =
    "Veröffentlichungsziel abgelehnt: {} enthält die Website-Quelle {}";

}  // namespace stimmwaage::cache
