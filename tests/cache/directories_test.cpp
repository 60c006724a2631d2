/*
 * Checks how the spellings of institutes and clients are merged into one name each, and what the
 * export lists build on that. The canonical name functions come first, since the name groups and
 * both directories count polls under the names they return. The tests for groups and directories
 * build observations with poll or record, run one builder and read the JSON it returns, including
 * sort order, shares and the order of members. Some expectations depend on the built-in tables of
 * addresses and web sites, so editing those tables can change them.
 */
#include "cache/export/directories.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace stimmwaage::cache {
namespace {

using support::Json;

using Text = std::optional<std::string>;

// The arguments come as kind, date, institute, client, but the struct takes institute, client,
// date. The last three are all optional texts, so the compiler would accept them in a wrong order.
ObservationNames record(std::string row_kind, Text date, Text institute, Text client) {
  return {std::move(row_kind), std::move(institute), std::move(client), std::move(date)};
}

ObservationNames poll(Text institute, Text client, std::string date = "2024-03-01") {
  return record("poll", date, std::move(institute), std::move(client));
}

TEST(CanonicalNames, InstituteSpellingsMapToOneName) {
  // Besides the known aliases, the cases cover dates at the end, asterisks, runs of spaces and the
  // non-breaking space. A name with nothing left after that, like "  * ", becomes empty, just as a
  // missing one does.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"Infratest dimap 12.03.2021", "Infratest dimap"},
      {"Forsch'gr. Wahlen", "Forschungsgruppe Wahlen"},
      {"FGW", "Forschungsgruppe Wahlen"},
      {"Emnid", "Verian"},
      {"Kantar Public", "Verian"},
      {"Ipos", "Ipsos"},
      {"GMS*", "GMS"},
      {"dimap", "Infratest dimap"},
      {"Trend Research Hamburg", "Trend Research"},
      {"INFO GmbH", "INFO GmbH"},
      {"  Allensbach \u00a0 ** ", "Allensbach"},
      {"Institut   Wahlkreisprognose 1.2.24", "Institut Wahlkreisprognose"},
      {"", ""},
      {std::nullopt, ""},
      {"  * ", ""},
  };
  for (const auto& [name, canonical] : cases) {
    EXPECT_EQ(canonical_institute_name(name), canonical) << name.value_or("(none)");
  }
}

TEST(CanonicalNames, ClientSpellingsMapToOneName) {
  // Missing, empty and "?" names all become the placeholder, where an institute would become
  // empty. A hyphen followed by a space depends on the next letter: small in "Nord- deutschland",
  // so the word is joined, capital in "Ostsee- Zeitung", so the hyphen stays. Case counts for
  // aliases: "Bild" becomes "BILD", but "bild" stays.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"?", "ohne Auftraggeber"},
      {"? (unbekannt)", "ohne Auftraggeber"},
      {"", "ohne Auftraggeber"},
      {std::nullopt, "ohne Auftraggeber"},
      {"BILD*", "BILD"},
      {"Bild", "BILD"},
      {"SPIEGEL (Quelle)", "Der Spiegel"},
      {"Sat.1 Nord- deutschland", "Sat.1 Norddeutschland"},
      {"n-tv, Abend- zeitung", "n-tv, Abendzeitung"},
      {"Ostsee- Zeitung", "Ostsee-Zeitung"},
      {"RTL, n-tv", "RTL/n-tv"},
      {"stern.de", "stern"},
      {"Stern", "stern"},
      {"bild", "bild"},
  };
  for (const auto& [name, canonical] : cases) {
    EXPECT_EQ(canonical_client_name(name), canonical) << name.value_or("(none)");
  }
}

TEST(CanonicalNames, ClientCategoriesReadWholePartyWords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CDU-Landesverband", "Partei"},
      {"Grüne Fraktion", "Partei"},
      {"SPD", "Partei"},
      {"Landtagswahl", "Wahlereignis"},
      {"Staatskanzlei", "Regierung/Behörde"},
      {"Konrad-Adenauer-Stiftung", "Stiftung/Verband"},
      {"Uni Hamburg", "Wissenschaft"},
      {"ZDF", "Medien"},
      {"Grünewald-Zeitung", "Medien"},  // "grüne" inside a longer word is not the party
      {"Spdx Verlag", "Medien"},
      {"ohne Auftraggeber", "unklar"},
      {"Quelle: FOCUS", "unklar"},
      {"", "unklar"},
  };
  for (const auto& [name, category] : cases) EXPECT_EQ(client_category(name), category) << name;
}

TEST(CanonicalNames, NormalizingRecordsTouchesOnlyTextInstitutesAndNonNullClients) {
  const auto row = [](Json institute, Json client) {
    return Json{{"row_kind", "poll"}, {"publication_date", "2024-03-01"}, {"institute", institute}, {"client", client}};
  };
  // Null stays null here, although canonical_client_name turns a missing client into the
  // placeholder; only the empty text gets it. A record without the two members does not gain them.
  Json records = Json::array({row("Emnid", "Bild"), row("", ""), row(nullptr, nullptr), Json{{"other", 1}}});
  normalize_observation_rows(records);
  EXPECT_EQ(records[0]["institute"], "Verian");
  EXPECT_EQ(records[0]["client"], "BILD");
  EXPECT_EQ(records[1]["institute"], "");
  EXPECT_EQ(records[1]["client"], "ohne Auftraggeber");
  EXPECT_TRUE(records[2]["institute"].is_null());
  EXPECT_TRUE(records[2]["client"].is_null());
  EXPECT_EQ(records[3], (Json{{"other", 1}}));
}

TEST(DirectoryEntries, WikipediaSearchEncodesTheNameAsAForm) {
  // Form encoding writes a space as "+" and ü as its two UTF-8 bytes, %C3%BC. The slash is escaped
  // too, while "~", "_", "." and "-" stay as they are.
  EXPECT_EQ(wikipedia_search_url("Münchner Abendblatt/Online ~x_y.z-1"),
            "https://de.wikipedia.org/w/index.php?search=M%C3%BCnchner+Abendblatt%2FOnline+~x_y.z-1"
            "&title=Spezial%3ASuche&fulltext=1");
  EXPECT_EQ(directory_wikipedia(institute_directory().at("Forsa"), "Forsa"),
            (std::pair<std::string, std::string>{"https://de.wikipedia.org/wiki/Forsa_Institut", "Artikel"}));
  // An empty entry stands for a name without an article of its own and gives a search link. The
  // placeholder and the empty name name nobody, so they get neither link nor status.
  EXPECT_EQ(directory_wikipedia({}, "Neues Institut").second, "Suche");
  EXPECT_EQ(directory_wikipedia({}, "ohne Auftraggeber"), (std::pair<std::string, std::string>{"", ""}));
  EXPECT_EQ(directory_wikipedia({}, ""), (std::pair<std::string, std::string>{"", ""}));
}

TEST(DirectoryEntries, EveryListedOrganisationHasAWebSite) {
  for (const auto* directory : {&institute_directory(), &client_directory()}) {
    for (const auto& [name, entry] : *directory) EXPECT_TRUE(entry.website.starts_with("https://")) << name;
  }
  // The sizes are fixed, so adding or removing an organisation means changing these numbers too.
  // An address may be empty, a web site may not.
  EXPECT_EQ(institute_directory().size(), 11u);
  EXPECT_EQ(client_directory().size(), 36u);
  EXPECT_TRUE(institute_directory().at("Ipsos").address.empty());
  EXPECT_TRUE(client_directory().at("NIUS").address.empty());
}

TEST(NameGroups, ListMergedSpellingsMostObservedFirst) {
  // Five polls belong to Verian: "Emnid" twice, since " Emnid " is trimmed before counting,
  // "Kantar" twice and "Verian" once. The polls without an institute form no group.
  const std::vector<ObservationNames> records{
      poll("Forsa", "x"), poll("Forsa", "x"),                 // only the canonical spelling: not listed
      poll("GMS*", "x"),                                       // one spelling unlike the name: listed
      poll("Emnid", "x"), poll("Kantar", "x"), poll("Kantar", "x"), poll(" Emnid ", "x"), poll("Verian", "x"),
      record("election_result", "2021-09-26", "Emnid", "x"),  // election results are not counted
      poll(std::nullopt, "x"), poll("  ", "x"),
  };
  // The member pointer selects which name of the observation is grouped, and the function maps it
  // to its canonical form, so one builder serves both institutes and clients.
  const Json groups =
      build_name_similarity_groups(records, &ObservationNames::institute, canonical_institute_name, "Ähnliche Institutsnamen");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].dump(), Json({{"group", "Ähnliche Institutsnamen"},
                                    {"canonical", "Verian"},
                                    {"variants", "Emnid (2); Kantar (2); Verian (1)"},
                                    {"variant_count", 3},
                                    {"observations", 5},
                                    {"note", "Schreibweisen werden im Export zusammengeführt."}})
                                  .dump());
  EXPECT_EQ(groups[1]["canonical"], "GMS");
  EXPECT_EQ(groups[1]["variant_count"], 1);
}

TEST(NameGroups, LeaveOutClientsWithoutName) {
  // The first three clients all map to the placeholder and are left out, although "?" is spelled
  // differently from it. "Bild" is listed because it differs from "BILD".
  const std::vector<ObservationNames> records{poll("Forsa", ""), poll("Forsa", "?"), poll("Forsa", std::nullopt),
                                              poll("Forsa", "Bild")};
  const Json groups =
      build_name_similarity_groups(records, &ObservationNames::client, canonical_client_name, "Ähnliche Auftraggebernamen");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["canonical"], "BILD");
  EXPECT_EQ(groups[0]["variants"], "Bild (1)");
}

TEST(NameGroups, ShowAtMostEighteenSpellingsButCountAll) {
  std::vector<ObservationNames> records;
  // Each spelling has its own number of asterisks and its own number at the end, which gives 20
  // different texts for one canonical name.
  for (int i = 0; i < 20; ++i) records.push_back(poll("Forsa " + std::string(static_cast<std::size_t>(i + 1), '*') + std::to_string(i), "x"));
  const Json groups = build_name_similarity_groups(records, &ObservationNames::institute, canonical_institute_name, "g");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["variant_count"], 20);
  EXPECT_EQ(groups[0]["observations"], 20);
  const std::string variants = groups[0]["variants"];
  // Eighteen listed spellings have 17 separators between them.
  EXPECT_EQ(std::count(variants.begin(), variants.end(), ';'), 17);
}

TEST(InstituteDirectory, CountsDatesSpellingsAndClientShares) {
  std::vector<ObservationNames> records{poll("INSA", "Bild", "2024-05-01"), poll("INSA", "BILD*", "2023-02-10")};
  for (int i = 0; i < 14; ++i) records.push_back(poll("INSA 1.2.2024", "Focus", "2023-06-01"));
  // A poll without a date counts among the 17 observations but has no effect on the first and last
  // date.
  records.push_back(record("poll", std::nullopt, "Insa", std::nullopt));
  // The election result is left out altogether; otherwise first_date would be 2021-09-26 and there
  // would be 18 observations.
  records.push_back(record("election_result", "2021-09-26", "INSA", "Bundestagswahl"));
  records.push_back(poll("Neues Institut", "ZDF", "2022-01-01"));
  const Json directory = build_institute_directory(records);
  ASSERT_EQ(directory.size(), 2u);
  const Json& insa = directory[0];
  EXPECT_EQ(insa["institute"], "INSA");
  EXPECT_EQ(insa["first_date"], "2023-02-10");
  EXPECT_EQ(insa["last_date"], "2024-05-01");
  EXPECT_EQ(insa["observations"], 17);
  // Raw names keep their spelling and are ordered by use, 14, 2 and 1 times, while clients are
  // merged before counting, so "Bild" and "BILD*" make up the 2 of BILD.
  EXPECT_EQ(insa["raw_names"], "INSA 1.2.2024, INSA, Insa");
  // 14 of 17, 2 of 17, 1 of 17.
  EXPECT_EQ(insa["clients_percent"], "Focus: 82.4%; BILD: 11.8%; ohne Auftraggeber: 5.9%");
  EXPECT_EQ(insa["address"], "INSA-CONSULERE GmbH, Arndtstraße 1, 99096 Erfurt");
  EXPECT_EQ(insa["wikipedia_status"], "Suche");
  const Json& other = directory[1];
  EXPECT_EQ(other["institute"], "Neues Institut");
  // An institute outside the built-in table is still listed, with empty contact fields and a
  // search link.
  EXPECT_EQ(other["address"], "");
  EXPECT_EQ(other["website"], "");
  EXPECT_EQ(other["wikipedia"], wikipedia_search_url("Neues Institut"));
  std::vector<std::string> members;
  for (const auto& item : other.items()) members.push_back(item.key());
  EXPECT_EQ(members, (std::vector<std::string>{"institute", "first_date", "last_date", "observations", "raw_names",
                                               "clients_percent", "address", "website", "wikipedia",
                                               "wikipedia_status", "note"}));
}

TEST(InstituteDirectory, SharesRoundHalvesToEven) {
  std::vector<ObservationNames> records{poll("Forsa", "A")};
  for (int i = 0; i < 15; ++i) records.push_back(poll("Forsa", "B"));
  // 15 of 16 is 93.75 and 1 of 16 is 6.25, both exact halves at one decimal. The even digit wins,
  // so one goes up to 93.8 and the other down to 6.2, where rounding halves up would give 6.3.
  EXPECT_EQ(build_institute_directory(records)[0]["clients_percent"], "B: 93.8%; A: 6.2%");
}

TEST(ClientDirectory, CountsEveryPollAndSortsByCountThenName) {
  // Five polls count: two for ZDF, two without a client, one for Stern. The tie at two is settled
  // by character code, where "Z" comes before the small "o" of the placeholder.
  const std::vector<ObservationNames> records{poll("Forsa", "ZDF"),   poll("", "ZDF"), poll("GMS", std::nullopt),
                                              poll("GMS", ""),        poll("Forsa", "Stern"),
                                              record("election_result", "2021-09-26", std::nullopt, "Bundestagswahl")};
  const Json directory = build_client_directory(records);
  ASSERT_EQ(directory.size(), 3u);
  EXPECT_EQ(directory[0]["client"], "ZDF");
  EXPECT_EQ(directory[0]["category"], "Medien");
  // A poll with an empty institute still counts for its client and appears under a placeholder of
  // its own.
  EXPECT_EQ(directory[0]["institutes_percent"], "Forsa: 50.0%; ohne Institut: 50.0%");
  EXPECT_EQ(directory[0]["wikipedia_status"], "Artikel");
  EXPECT_EQ(directory[1]["client"], "ohne Auftraggeber");
  // A missing or empty client has no spelling to show, so the placeholder stands in for it.
  EXPECT_EQ(directory[1]["raw_names"], "ohne Auftraggeber");
  EXPECT_EQ(directory[1]["category"], "unklar");
  EXPECT_EQ(directory[1]["wikipedia"], "");
  EXPECT_EQ(directory[1]["wikipedia_status"], "");
  EXPECT_EQ(directory[2]["client"], "stern");
  EXPECT_EQ(directory[2]["raw_names"], "Stern");
  std::vector<std::string> members;
  for (const auto& item : directory[2].items()) members.push_back(item.key());
  EXPECT_EQ(members, (std::vector<std::string>{"client", "first_date", "last_date", "observations", "category",
                                               "raw_names", "institutes_percent", "address", "website", "wikipedia",
                                               "wikipedia_status", "note"}));
}

}  // namespace
}  // namespace stimmwaage::cache
