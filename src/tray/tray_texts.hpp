/*
 * Holds the German wording as compile-time string views, grouped by the place where it appears.
 * Plain texts are shown as they stand, while patterns are filled by fmt in the calling code.
 * Callers that pass a pattern through fmt::runtime get no compile-time check, so a change to the
 * number, order or format of placeholders must be matched at each call. Umlauts, dashes and the
 * ellipsis take several bytes in UTF-8, so size() is not the number of characters.
 */
#pragma once

#include <string_view>

// Every text that the tray program shows its user, in one place. Texts with "{}" are
// fmt patterns; each "{}" stands for the value named beside it.
namespace stimmwaage::tray::texts {

// Used as Qt's application display name, while TRAY_ICON_NAME, written without a space, becomes
// its application name.
inline constexpr std::string_view APP_TITLE = "Stimmwaage Monitor";
inline constexpr std::string_view TRAY_ICON_NAME = "StimmwaageMonitor";

// Status line.
inline constexpr std::string_view INITIALISING = "Initialisiere Cache ...";
// Ends in the single character "…", while the text above ends in three dots; code that compares
// texts has to match the exact form.
inline constexpr std::string_view PREPARING_CACHE = "Cache wird vorbereitet …";
// The error text is an argument and not part of the pattern, so braces inside it are shown as they
// are.
inline constexpr std::string_view START_FAILED = "Start fehlgeschlagen: {}";  // error text
inline constexpr std::string_view READY = "Bereit";
inline constexpr std::string_view CHECKING = "Prüfe {} ...";  // site domain
inline constexpr std::string_view CHECK_ALREADY_RUNNING = "Prüfung läuft bereits";
// The outcome of a check: the texts of cache/monitor/check_decision.hpp.
inline constexpr std::string_view CHECK_FAILED = "Prüfung fehlgeschlagen: {}";  // error text
inline constexpr std::string_view ACKNOWLEDGED = "Änderungen quittiert";
inline constexpr std::string_view ACKNOWLEDGE_FAILED = "Quittieren fehlgeschlagen: {}";  // error text
// One of two complete sentences, one for each new state, so neither needs a placeholder.
inline constexpr std::string_view AUTOSTART_SWITCHED_ON = "Autostart aktiviert";
inline constexpr std::string_view AUTOSTART_SWITCHED_OFF = "Autostart deaktiviert";
inline constexpr std::string_view PUBLISHING_NOW = "Webseite wird veröffentlicht ...";
// Has the same wording as MANUAL_PUBLICATION_TITLE below but is a separate constant, so a new
// wording has to go into both.
inline constexpr std::string_view MANUAL_PUBLICATION = "Veröffentlichung von Hand";
inline constexpr std::string_view PUBLISH_NOW_FAILED = "Veröffentlichung fehlgeschlagen: {}";  // error text
inline constexpr std::string_view SETTINGS_SAVED = "Einstellungen gespeichert";
inline constexpr std::string_view SETTINGS_RELOADED = "Einstellungen neu gelesen";
// The address of the polling site is fixed when the program starts, so saving a new one needs this
// longer message in place of SETTINGS_SAVED.
inline constexpr std::string_view SITE_URL_AFTER_RESTART =
    "Einstellungen gespeichert; die Adresse des Umfrageportals gilt ab dem nächsten Start";

// Main window.
inline constexpr std::string_view SUBTITLE = "Lokaler Cache, Auswertung und Änderungsmonitor für {}";  // domain
// Takes three integers and pads each to two digits: 1, 5 and 9 give "01:05:09". A string argument
// would be rejected, because zero padding is for numbers.
inline constexpr std::string_view COUNTDOWN = "Nächste automatische Prüfung in {:02}:{:02}:{:02}";
inline constexpr std::string_view AUTOSTART_ON_LINE = "Autostart: aktiv";
inline constexpr std::string_view AUTOSTART_OFF_LINE = "Autostart: aus";
inline constexpr std::string_view LAST_CHECK_LINE = "Letzte Prüfung: {}";  // German local time
// A text of its own without a placeholder, for the time before there is a check to name.
inline constexpr std::string_view LAST_CHECK_NONE = "Letzte Prüfung: noch keine";
inline constexpr std::string_view SETTING_FROM_ENVIRONMENT = "{} ist gesetzt und gilt statt der Einstellung";  // variable
// Without a tray there would be no way back to a hidden window, which is why the option has no
// effect there.
inline constexpr std::string_view HIDDEN_IGNORED =
    "Dieser Desktop zeigt keinen Infobereich: --hidden wird ignoriert, das Fenster bleibt erreichbar.";
// Takes the same single argument as NOTE, the interval, so either can be chosen without changing
// the call. They differ in where minimising puts the window: into the taskbar here, out of sight
// there.
inline constexpr std::string_view NOTE_WITHOUT_TRAY =
    "Automatische Prüfung alle {} ab App-Start. Ohne Infobereich minimiert das Fenster in die Taskleiste.";
inline constexpr std::string_view NOTE = "Automatische Prüfung alle {} ab App-Start. Minimieren blendet das Fenster aus.";

inline constexpr std::string_view BUTTON_OPEN_SITE = "Auswertung öffnen";
inline constexpr std::string_view BUTTON_CHECK_NOW = "Jetzt prüfen";
inline constexpr std::string_view BUTTON_TEST_PROMPT = "Update-Meldung testen";
inline constexpr std::string_view BUTTON_ACKNOWLEDGE = "Änderungen quittieren";
inline constexpr std::string_view BUTTON_AUTOSTART = "Autostart ein/aus";
// BUTTON_HIDE and TIP_HIDE speak of the tray, BUTTON_MINIMISE and TIP_MINIMISE of the taskbar; a
// button has to get the tip of its own pair.
inline constexpr std::string_view BUTTON_HIDE = "In Tray minimieren";
inline constexpr std::string_view BUTTON_MINIMISE = "Minimieren";
inline constexpr std::string_view BUTTON_PUBLISH_NOW = "Jetzt veröffentlichen";
inline constexpr std::string_view BUTTON_SETTINGS = "Einstellungen …";
inline constexpr std::string_view BUTTON_EXIT = "Beenden";

inline constexpr std::string_view TIP_OPEN_SITE = "Lokale Auswertungs-Webseite im Browser öffnen";
inline constexpr std::string_view TIP_CHECK_NOW = "Stimmwaage-Datenseiten sofort abrufen und mit dem Cache vergleichen";
// Promises that nothing is published. TEST_ENTRY_DETAILS, TEST_BUILDING and TEST_DONE say the
// same, so the four have to stay in agreement.
inline constexpr std::string_view TIP_TEST_PROMPT =
    "Nicht veröffentlichen, nur die Update-Infobox mit Bau- und Fertigstatus prüfen";
inline constexpr std::string_view TIP_ACKNOWLEDGE = "Blinkenden Hinweis nach gelesenen Änderungen ausschalten";
// The placeholder opens the sentence, so the name put in must be able to start one.
inline constexpr std::string_view TIP_AUTOSTART = "{} für den Stimmwaage Monitor umschalten";  // the platform's autostart
inline constexpr std::string_view TIP_HIDE = "Fenster ausblenden und App im Infobereich weiterlaufen lassen";
inline constexpr std::string_view TIP_MINIMISE = "Fenster in die Taskleiste legen; die Überwachung läuft weiter";
inline constexpr std::string_view TIP_PUBLISH_NOW = "Webseite jetzt bauen und ins Veröffentlichungsziel kopieren";
inline constexpr std::string_view TIP_SETTINGS = "Adressen, Veröffentlichungsziel und Prüfintervall einstellen";
inline constexpr std::string_view TIP_EXIT = "Überwachung und lokale Auswertung beenden";
// The two literals form one text; the blank line sets the question apart from its explanation.
inline constexpr std::string_view CONFIRM_EXIT_WITHOUT_TRAY =
    "Dieser Desktop zeigt keinen Infobereich. Ohne Fenster läuft die Überwachung nicht weiter.\n\n"
    "Stimmwaage Monitor jetzt beenden?";

// Tray menu.
inline constexpr std::string_view MENU_OPEN_SITE = "Auswertung öffnen";
// Repeats the button's wording in a constant of its own, as do other entries of this menu.
// Renaming an action means changing both the BUTTON_ and the MENU_ text.
inline constexpr std::string_view MENU_CHECK_NOW = "Jetzt prüfen";
inline constexpr std::string_view MENU_TEST_PROMPT = "Update-Meldung testen";
inline constexpr std::string_view MENU_ACKNOWLEDGE = "Änderungen quittieren";
// Shorter than BUTTON_AUTOSTART, which adds "ein/aus".
inline constexpr std::string_view MENU_AUTOSTART = "Autostart";
inline constexpr std::string_view MENU_PUBLISH_NOW = "Jetzt veröffentlichen";
inline constexpr std::string_view MENU_SETTINGS = "Einstellungen …";
inline constexpr std::string_view MENU_SHOW = "Fenster anzeigen";
inline constexpr std::string_view MENU_EXIT = "Beenden";

// Publish window.
// Ends in the program's name, so that the desktop does not add it a second time.
inline constexpr std::string_view PUBLISH_WINDOW_TITLE = "Update – Stimmwaage Monitor";
inline constexpr std::string_view PUBLISH_HEADING = "Folgendes Update auf {}";  // domain
inline constexpr std::string_view PUBLISH_STATUS_LINE = "Status: {}";
// format_publish_detail joins this with the next two patterns, using DETAIL_SEPARATOR between
// them.
inline constexpr std::string_view DETAIL_TARGET = "Ziel: {}";
inline constexpr std::string_view DETAIL_FILES = "Dateien: {}";
// Left out of the line when nothing was removed, so it has to read well as an optional last part.
inline constexpr std::string_view DETAIL_REMOVED = "entfernt: {}";
inline constexpr std::string_view DETAIL_SEPARATOR = " | ";
// Replaces the whole detail line when there is no publish record.
inline constexpr std::string_view DETAIL_WITHOUT_RECORD = "Die Überwachung läuft im Hintergrund weiter.";
inline constexpr std::string_view BUTTON_OPEN_ONLINE = "Online öffnen";
inline constexpr std::string_view BUTTON_OPEN_LOCAL = "Lokal öffnen";
inline constexpr std::string_view BUTTON_CLOSE = "Schließen";

inline constexpr std::string_view PUBLISH_BUILDING = "Webseite wird gebaut und veröffentlicht ...";

// Stands for the whole summary when the list of changes is empty. SUMMARY_DEFAULT_TITLE below
// covers the other case, a first entry without a title.
inline constexpr std::string_view SUMMARY_WITHOUT_ENTRIES = "Eine relevante Datenänderung wurde erkannt.";
inline constexpr std::string_view SUMMARY_DEFAULT_TITLE = "Relevante Datenänderung";
// Singular and plural are separate texts because the German noun changes: one "weitere Änderung",
// two "weitere Änderungen".
inline constexpr std::string_view SUMMARY_MORE_ONE = "weitere Änderung";  // after "und {count}"
inline constexpr std::string_view SUMMARY_MORE_MANY = "weitere Änderungen";
// Equal to DETAIL_SEPARATOR but used between place, date and institute, so the two can be changed
// independently.
inline constexpr std::string_view SUMMARY_FIELD_SEPARATOR = " | ";

// The update-prompt test.
inline constexpr std::string_view TEST_ENTRY_TITLE = "Testmeldung: Beispiel-Update";
// Stored in the test entry's place, where format_update_summary passes it through
// jurisdiction_name just as it does a real entry's value.
inline constexpr std::string_view TEST_ENTRY_JURISDICTION = "Deutschland";
inline constexpr std::string_view TEST_ENTRY_INSTITUTE = "Testlauf";
inline constexpr std::string_view TEST_ENTRY_DETAILS =
    "Diese Meldung testet nur die Infobox. Es wird nichts veröffentlicht.";
// Worded in the conditional, because the test only describes the building step.
inline constexpr std::string_view TEST_BUILDING = "Testmodus: Webseite würde jetzt gebaut und veröffentlicht ...";
inline constexpr std::string_view TEST_DONE = "Testmodus fertig: keine Datei wurde veröffentlicht";

// A publication asked for by hand, as the publish window shows it.
inline constexpr std::string_view MANUAL_PUBLICATION_TITLE = "Veröffentlichung von Hand";
inline constexpr std::string_view MANUAL_PUBLICATION_DETAILS =
    "Die Webseite wird mit dem aktuellen Datenstand veröffentlicht.";

// Settings dialog.
inline constexpr std::string_view SETTINGS_TITLE = "Einstellungen";
inline constexpr std::string_view SETTINGS_FILE_LINE = "Gespeichert in {}";  // file
inline constexpr std::string_view SETTINGS_SITE_URL = "Adresse des Umfrageportals";
inline constexpr std::string_view SETTINGS_PUBLISH_TARGET = "Veröffentlichungsziel (Ordner)";
inline constexpr std::string_view SETTINGS_PUBLIC_SITE_URL = "Öffentliche Adresse der Auswertung";
inline constexpr std::string_view SETTINGS_INTERVAL = "Prüfintervall";
// The leading space belongs to the text, as it follows the number directly: 30 becomes "30
// Minuten".
inline constexpr std::string_view SETTINGS_INTERVAL_SUFFIX = " Minuten";
inline constexpr std::string_view SETTINGS_MIRROR = "Ziel exakt spiegeln";
inline constexpr std::string_view SETTINGS_MIRROR_AUTO = "automatisch (mit Release-Ordner)";
// Names the deletion openly, since this choice removes surplus files from the target;
// SETTINGS_MIRROR_NO leaves them there.
inline constexpr std::string_view SETTINGS_MIRROR_YES = "ja (überzählige Dateien löschen)";
inline constexpr std::string_view SETTINGS_MIRROR_NO = "nein (nur hinzufügen und ersetzen)";
inline constexpr std::string_view SETTINGS_DEFAULT_PLACEHOLDER = "Standard: {}";  // default value
inline constexpr std::string_view SETTINGS_SAVE = "Speichern";
inline constexpr std::string_view SETTINGS_CANCEL = "Abbrechen";
// Both placeholders are filled by position, so swapping field and problem in a call would go
// unnoticed by fmt.
inline constexpr std::string_view SETTINGS_BAD_ADDRESS = "{}: {}";  // field, problem
inline constexpr std::string_view SETTINGS_BAD_TARGET = "Veröffentlichungsziel abgelehnt: {}";  // reason
inline constexpr std::string_view SETTINGS_NOT_SAVED = "Nicht gespeichert: {}";  // error
inline constexpr std::string_view SETTINGS_ENVIRONMENT_WINS = "Hinweis: {}";  // note

// Program without a desktop.
inline constexpr std::string_view HEADLESS_ADDRESS = "Auswertung: {}";  // local preview address
// Starts with a space and a bracket because it continues a line; the variant below does the same
// for a check that is due now.
inline constexpr std::string_view HEADLESS_NEXT_CHECK = " (nächste Prüfung: {})";  // German local time
inline constexpr std::string_view HEADLESS_NEXT_CHECK_NOW = " (nächste Prüfung: jetzt)";
inline constexpr std::string_view HEADLESS_CLOSING = "Stimmwaage Monitor beendet ({})";  // signal name
// Has no closing punctuation, because run_tray_program appends the reason in brackets.
inline constexpr std::string_view NO_DISPLAY = "Keine grafische Oberfläche gefunden – mit --headless starten";
inline constexpr std::string_view ALREADY_RUNNING_RAISED =
    "Stimmwaage Monitor läuft bereits für {}; sein Fenster wurde nach vorn geholt.";  // root

}  // namespace stimmwaage::tray::texts
