#pragma once

#include <string_view>

// Every text that the tray program shows its user, in one place. Texts with "{}" are
// fmt patterns; each "{}" stands for the value named beside it.
namespace stimmwaage::tray::texts {

inline constexpr std::string_view APP_TITLE = "Stimmwaage Monitor";
inline constexpr std::string_view TRAY_ICON_NAME = "StimmwaageMonitor";

// Status line.
inline constexpr std::string_view INITIALISING = "Initialisiere Cache ...";
inline constexpr std::string_view READY = "Bereit";
inline constexpr std::string_view CHECKING = "Prüfe {} ...";  // site domain
inline constexpr std::string_view CHECK_ALREADY_RUNNING = "Prüfung läuft bereits";
// The outcome of a check: the texts of cache/monitor/check_decision.hpp.
inline constexpr std::string_view CHECK_FAILED = "Prüfung fehlgeschlagen: {}";  // error text
inline constexpr std::string_view ACKNOWLEDGED = "Änderungen quittiert";
inline constexpr std::string_view ACKNOWLEDGE_FAILED = "Quittieren fehlgeschlagen: {}";  // error text
inline constexpr std::string_view AUTOSTART_SWITCHED_ON = "Autostart aktiviert";
inline constexpr std::string_view AUTOSTART_SWITCHED_OFF = "Autostart deaktiviert";
// An error that carries no description of its own.
inline constexpr std::string_view UNKNOWN_ERROR = "Unbekannter Fehler";

// Main window.
inline constexpr std::string_view SUBTITLE = "Lokaler Cache, Auswertung und Änderungsmonitor für {}";  // domain
inline constexpr std::string_view COUNTDOWN = "Nächste automatische Prüfung in {:02}:{:02}:{:02}";
inline constexpr std::string_view AUTOSTART_ON_LINE = "Autostart: aktiv";
inline constexpr std::string_view AUTOSTART_OFF_LINE = "Autostart: aus";
inline constexpr std::string_view NOTE =
    "Automatische Prüfung alle 3 Stunden ab App-Start. Minimieren blendet das Fenster aus.";

inline constexpr std::string_view BUTTON_OPEN_SITE = "Auswertung öffnen";
inline constexpr std::string_view BUTTON_CHECK_NOW = "Jetzt prüfen";
inline constexpr std::string_view BUTTON_TEST_PROMPT = "Update-Meldung testen";
inline constexpr std::string_view BUTTON_ACKNOWLEDGE = "Änderungen quittieren";
inline constexpr std::string_view BUTTON_AUTOSTART = "Autostart ein/aus";
inline constexpr std::string_view BUTTON_HIDE = "In Tray minimieren";

inline constexpr std::string_view TIP_OPEN_SITE = "Lokale Auswertungs-Webseite im Browser öffnen";
inline constexpr std::string_view TIP_CHECK_NOW = "Stimmwaage-Datenseiten sofort abrufen und mit dem Cache vergleichen";
inline constexpr std::string_view TIP_TEST_PROMPT =
    "Nicht veröffentlichen, nur die Update-Infobox mit Bau- und Fertigstatus prüfen";
inline constexpr std::string_view TIP_ACKNOWLEDGE = "Blinkenden Hinweis nach gelesenen Änderungen ausschalten";
inline constexpr std::string_view TIP_AUTOSTART = "Windows-Autostart für den Stimmwaage Monitor umschalten";
inline constexpr std::string_view TIP_HIDE = "Fenster ausblenden und App im Infobereich weiterlaufen lassen";

// Tray menu.
inline constexpr std::string_view MENU_OPEN_SITE = "Auswertung öffnen";
inline constexpr std::string_view MENU_CHECK_NOW = "Jetzt prüfen";
inline constexpr std::string_view MENU_TEST_PROMPT = "Update-Meldung testen";
inline constexpr std::string_view MENU_ACKNOWLEDGE = "Änderungen quittieren";
inline constexpr std::string_view MENU_AUTOSTART = "Autostart umschalten";
inline constexpr std::string_view MENU_SHOW = "Fenster anzeigen";
inline constexpr std::string_view MENU_EXIT = "Beenden";

// Publish window.
// Ends in the program's name, so that the desktop does not add it a second time.
inline constexpr std::string_view PUBLISH_WINDOW_TITLE = "Update – Stimmwaage Monitor";
inline constexpr std::string_view PUBLISH_HEADING = "Folgendes Update auf {}";  // domain
inline constexpr std::string_view PUBLISH_STATUS_LINE = "Status: {}";
inline constexpr std::string_view DETAIL_TARGET = "Ziel: {}";
inline constexpr std::string_view DETAIL_FILES = "Dateien: {}";
inline constexpr std::string_view DETAIL_REMOVED = "entfernt: {}";
inline constexpr std::string_view DETAIL_SEPARATOR = " | ";
inline constexpr std::string_view DETAIL_WITHOUT_RECORD = "Die Überwachung läuft im Hintergrund weiter.";
inline constexpr std::string_view BUTTON_OPEN_ONLINE = "Online öffnen";
inline constexpr std::string_view BUTTON_OPEN_LOCAL = "Lokal öffnen";
inline constexpr std::string_view BUTTON_CLOSE = "Schließen";

inline constexpr std::string_view PUBLISH_BUILDING = "Webseite wird gebaut und veröffentlicht ...";

inline constexpr std::string_view SUMMARY_WITHOUT_ENTRIES = "Eine relevante Datenänderung wurde erkannt.";
inline constexpr std::string_view SUMMARY_DEFAULT_TITLE = "Relevante Datenänderung";
inline constexpr std::string_view SUMMARY_MORE_ONE = "weitere Änderung";  // after "und {count}"
inline constexpr std::string_view SUMMARY_MORE_MANY = "weitere Änderungen";
inline constexpr std::string_view SUMMARY_FIELD_SEPARATOR = " | ";

// The update-prompt test.
inline constexpr std::string_view TEST_ENTRY_TITLE = "Testmeldung: Beispiel-Update";
inline constexpr std::string_view TEST_ENTRY_JURISDICTION = "Deutschland";
inline constexpr std::string_view TEST_ENTRY_INSTITUTE = "Testlauf";
inline constexpr std::string_view TEST_ENTRY_DETAILS =
    "Diese Meldung testet nur die Infobox. Es wird nichts veröffentlicht.";
inline constexpr std::string_view TEST_BUILDING = "Testmodus: Webseite würde jetzt gebaut und veröffentlicht ...";
inline constexpr std::string_view TEST_DONE = "Testmodus fertig: keine Datei wurde veröffentlicht";

// Program without a desktop.
inline constexpr std::string_view HEADLESS_ADDRESS = "Auswertung: {}";  // local preview address

}  // namespace stimmwaage::tray::texts
