/*
 * Supplies the shipped facts about known institutes and clients and works out which Wikipedia link
 * to show for a name. The two directories are constant tables, built on first use and looked up by
 * canonical name. A caller passes the entry it found, together with the name, to
 * directory_wikipedia, which prefers the entry's own article and otherwise has
 * wikipedia_search_url build a search link. That link carries the name through form_encoded, so
 * blanks, umlauts and separators cannot break the query string. Apart from the two tables, nothing
 * is kept between calls.
 */
#include "cache/export/directory_entries.hpp"

#include <fmt/format.h>

#include "cache/export/canonical_names.hpp"

namespace stimmwaage::cache {

namespace {

constexpr std::string_view WIKIPEDIA = "https://de.wikipedia.org";

// Explicit ranges rather than the character functions of the C library, so the answer does not
// depend on the locale and a byte of a multi-byte UTF-8 character is never taken for a letter.
bool stays_as_is(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '.' || byte == '-' || byte == '~';
}

// Form encoding of the name's UTF-8 bytes: a blank becomes "+", every byte outside the
// unreserved set "%XX".
std::string form_encoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Plain char may be signed, which would make the bytes of an umlaut negative; as unsigned char
    // they stay in 128 to 255, and 0xC3 is written as "C3".
    const auto byte = static_cast<unsigned char>(c);
    if (stays_as_is(byte)) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      // Works byte by byte, so one character can give several escapes: "Sächsische
      // Staatsregierung" becomes "S%C3%A4chsische+Staatsregierung". The width of two keeps the
      // leading zero that a small byte needs. A literal "+" in a name also lands here and becomes
      // "%2B", distinct from a blank.
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

}  // namespace

// Keys and entry texts are views of string literals, so they stay valid for the whole run; a view
// of a temporary string must not be added here. Lookup compares bytes and therefore needs the
// exact canonical spelling, including case. Of two entries with the same key only one would be
// kept, without any error.
const std::map<std::string_view, DirectoryEntry>& institute_directory() {
  static const std::map<std::string_view, DirectoryEntry> directory = {
      {"Allensbach",
       {"https://www.ifd-allensbach.de/", "Institut für Demoskopie Allensbach, Radolfzeller Straße 8, 78472 Allensbach",
        "https://de.wikipedia.org/wiki/Institut_f%C3%BCr_Demoskopie_Allensbach"}},
      {"Forsa",
       {"https://www.forsa.de/", "forsa Gesellschaft für Sozialforschung und statistische Analysen mbH, Max-Beer-Straße 2, 10119 Berlin",
        "https://de.wikipedia.org/wiki/Forsa_Institut"}},
      {"Forschungsgruppe Wahlen",
       {"https://www.forschungsgruppe.de/", "Forschungsgruppe Wahlen e.V., N 7, 13, 68161 Mannheim",
        "https://de.wikipedia.org/wiki/Forschungsgruppe_Wahlen"}},
      {"GMS", {"https://www.gms-gmbh.de/", "GMS Dr. Jung GmbH, Hochallee 23, 20149 Hamburg", ""}},
      {"INSA", {"https://www.insa-consulere.de/", "INSA-CONSULERE GmbH, Arndtstraße 1, 99096 Erfurt", ""}},
      {"Infratest dimap",
       {"https://www.infratest-dimap.de/", "infratest dimap Gesellschaft für Trend- und Wahlforschung mbH, Leibnizstraße 60, 10629 Berlin",
        "https://de.wikipedia.org/wiki/Infratest_dimap"}},
      {"Ipsos", {"https://www.ipsos.com/de-de", "", "https://de.wikipedia.org/wiki/Ipsos"}},
      {"Pollytix", {"https://pollytix.de/", "pollytix strategic research gmbh, Manteuffelstraße 77, 10999 Berlin", ""}},
      {"Verian", {"https://www.veriangroup.com/", "Verian Group Germany GmbH, Landsberger Straße 284, 80687 München", ""}},
      {"YouGov",
       {"https://yougov.de/", "YouGov Deutschland GmbH, Gustav-Heinemann-Ufer 72, 50968 Köln",
        "https://de.wikipedia.org/wiki/YouGov"}},
      {"aproxima", {"https://www.aproxima.de/", "", ""}},
  };
  return directory;
}

// Follows the same rules as institute_directory. A key may itself contain separators, as "TA, OTZ,
// TLZ" does: it is one client name and is looked up whole. When a canonical client name changes,
// its key here has to change with it, or the lookup no longer finds the entry.
const std::map<std::string_view, DirectoryEntry>& client_directory() {
  static const std::map<std::string_view, DirectoryEntry> directory = {
      {"ARD", {"https://www.ard.de/", "ARD-Generalsekretariat, Masurenallee 8-14, 14057 Berlin", "https://de.wikipedia.org/wiki/ARD"}},
      {"BILD", {"https://www.bild.de/", "Axel Springer SE, Axel-Springer-Straße 65, 10969 Berlin", ""}},
      {"Bild am Sonntag", {"https://www.bild.de/bams/", "Axel Springer SE, Axel-Springer-Straße 65, 10969 Berlin", ""}},
      {"Berliner Morgenpost", {"https://www.morgenpost.de/", "Berliner Morgenpost, Kurfürstendamm 21, 10719 Berlin", ""}},
      {"Berliner Zeitung", {"https://www.berliner-zeitung.de/", "Berliner Verlag GmbH, Alexanderplatz 1, 10178 Berlin", ""}},
      {"Bayerischer Rundfunk", {"https://www.br.de/", "Bayerischer Rundfunk, Rundfunkplatz 1, 80335 München", ""}},
      {"Cicero", {"https://www.cicero.de/", "", ""}},
      {"CSU", {"https://www.csu.de/", "CSU-Landesleitung, Mies-van-der-Rohe-Straße 1, 80807 München", ""}},
      {"CDU", {"https://www.cdu.de/", "CDU-Bundesgeschäftsstelle, Klingelhöferstraße 8, 10785 Berlin", ""}},
      {"Der Spiegel",
       {"https://www.spiegel.de/", "DER SPIEGEL GmbH & Co. KG, Ericusspitze 1, 20457 Hamburg",
        "https://de.wikipedia.org/wiki/Der_Spiegel"}},
      {"Die Welt",
       {"https://www.welt.de/", "WELT, Axel-Springer-Straße 65, 10969 Berlin", "https://de.wikipedia.org/wiki/Die_Welt"}},
      {"FAZ", {"https://www.faz.net/", "Frankfurter Allgemeine Zeitung GmbH, Pariser Straße 1, 60486 Frankfurt am Main", ""}},
      {"Focus", {"https://www.focus.de/", "FOCUS Magazin Verlag GmbH, Arabellastraße 23, 81925 München", ""}},
      {"Hamburger Abendblatt", {"https://www.abendblatt.de/", "Hamburger Abendblatt, Großer Burstah 18-32, 20457 Hamburg", ""}},
      {"Hessischer Rundfunk", {"https://www.hr.de/", "Hessischer Rundfunk, Bertramstraße 8, 60320 Frankfurt am Main", ""}},
      {"MDR", {"https://www.mdr.de/", "Mitteldeutscher Rundfunk, Kantstraße 71-73, 04275 Leipzig", ""}},
      {"NDR", {"https://www.ndr.de/", "Norddeutscher Rundfunk, Rothenbaumchaussee 132, 20149 Hamburg", ""}},
      {"NIUS", {"https://www.nius.de/", "", ""}},
      {"n-tv",
       {"https://www.n-tv.de/", "n-tv Nachrichtenfernsehen GmbH, Picassoplatz 1, 50679 Köln", "https://de.wikipedia.org/wiki/N-tv"}},
      {"RTL", {"https://www.rtl.de/", "RTL Deutschland GmbH, Picassoplatz 1, 50679 Köln", ""}},
      {"RTL/n-tv", {"https://www.n-tv.de/", "RTL Deutschland GmbH, Picassoplatz 1, 50679 Köln", ""}},
      {"RBB", {"https://www.rbb-online.de/", "Rundfunk Berlin-Brandenburg, Masurenallee 8-14, 14057 Berlin", ""}},
      {"Rheinpfalz", {"https://www.rheinpfalz.de/", "Die Rheinpfalz, Amtsstraße 5-11, 67059 Ludwigshafen am Rhein", ""}},
      {"Sat.1", {"https://www.sat1.de/", "", ""}},
      {"Sat.1 Bayern", {"https://www.sat1bayern.de/", "", ""}},
      {"Sat.1 NRW", {"https://www.sat1nrw.de/", "", ""}},
      {"Sächsische Staatsregierung", {"https://www.sachsen.de/", "Sächsische Staatskanzlei, Archivstraße 1, 01097 Dresden", ""}},
      {"Sächsische Zeitung", {"https://www.saechsische.de/", "Sächsische Zeitung GmbH, Ostra-Allee 20, 01067 Dresden", ""}},
      {"SPD", {"https://www.spd.de/", "SPD-Parteivorstand, Wilhelmstraße 141, 10963 Berlin", ""}},
      {"SR", {"https://www.sr.de/", "Saarländischer Rundfunk, Funkhaus Halberg, 66100 Saarbrücken", ""}},
      {"stern",
       {"https://www.stern.de/", "stern, Am Baumwall 11, 20459 Hamburg", "https://de.wikipedia.org/wiki/Stern_(Zeitschrift)"}},
      {"Stuttgarter Zeitung",
       {"https://www.stuttgarter-zeitung.de/", "Stuttgarter Zeitung Verlagsgesellschaft mbH, Plieninger Straße 150, 70567 Stuttgart", ""}},
      {"SWR", {"https://www.swr.de/", "Südwestrundfunk, Neckarstraße 230, 70190 Stuttgart", ""}},
      {"TA, OTZ, TLZ", {"https://www.thueringer-allgemeine.de/", "", ""}},
      {"WDR", {"https://www1.wdr.de/", "Westdeutscher Rundfunk, Appellhofplatz 1, 50667 Köln", ""}},
      {"ZDF", {"https://www.zdf.de/", "Zweites Deutsches Fernsehen, ZDF-Straße 1, 55127 Mainz", "https://de.wikipedia.org/wiki/ZDF"}},
  };
  return directory;
}

std::string wikipedia_search_url(std::string_view name) {
  // Only the name is encoded at run time; the title parameter is already escaped in the format
  // text, where "%" has no special meaning to fmt. The name "A & B" gives "search=A+%26+B", so its
  // ampersand does not start a new parameter.
  return fmt::format("{}/w/index.php?search={}&title=Spezial%3ASuche&fulltext=1", WIKIPEDIA, form_encoded(name));
}

std::pair<std::string, std::string> directory_wikipedia(const DirectoryEntry& entry, std::string_view name) {
  // Comes before the check of the name, so an entry with an article gives its link whatever the
  // name is. The view is copied into a string, and the result owns its text.
  if (!entry.wikipedia.empty()) return {std::string(entry.wikipedia), "Artikel"};
  if (name.empty() || name == NO_CLIENT) return {"", ""};
  // Reached for a real name whose entry has no article. A default-constructed entry has an empty
  // wikipedia text as well, so a name that is in no directory can be passed with one and still
  // gets a search link.
  return {wikipedia_search_url(name), "Suche"};
}

}  // namespace stimmwaage::cache
