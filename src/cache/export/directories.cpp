/*
 * Builds three JSON lists from the names in the observations: groups of spellings, the institutes
 * and the clients. Each builder goes through the records once, skips election results, finds the
 * canonical name and counts under it. The results are then sorted by observations, most first, and
 * by name where these are equal. The counting containers remember the order of first sight, which
 * settles ties inside a row, so the same records in the same order give the same lists.
 * directory_rows serves both directories, with DirectoryKind holding their differences.
 */
#include "cache/export/directories.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "scrape/kinds.hpp"

namespace stimmwaage::cache {

using support::Json;

namespace {

constexpr std::string_view GROUP_NOTE = "Schreibweisen werden im Export zusammengeführt.";
constexpr std::string_view INSTITUTE_NOTE =
    "Metadaten teils aus lokal hinterlegter Institutsliste; leere Anschriften sind noch nicht belastbar hinterlegt.";
constexpr std::string_view CLIENT_NOTE =
    "Metadaten teils aus lokal hinterlegter Auftraggeberliste; leere Anschriften sind noch nicht belastbar hinterlegt.";
constexpr std::string_view NO_INSTITUTE = "ohne Institut";
// Limits only the spellings listed in a group; its "variant_count" and "observations" still cover
// all of them.
constexpr std::size_t GROUP_VARIANTS = 18;

// Counts of names in the order they were first seen.
class FirstSeenCounts {
 public:
  void add(const std::string& name) {
    // The size before the append is the place a new name will take. For a known name try_emplace
    // changes nothing and returns the stored place.
    const auto [place, added] = index_.try_emplace(name, entries_.size());
    if (added) entries_.emplace_back(name, 0);
    ++entries_[place->second].second;
  }

  // The names by count descending, equal counts in first-seen order.
  std::vector<std::pair<std::string, long>> most_frequent(std::size_t limit) const {
    // Sorts a copy, since index_ holds places in entries_ that must not move.
    std::vector<std::pair<std::string, long>> sorted = entries_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (sorted.size() > limit) sorted.resize(limit);
    return sorted;
  }

  const std::vector<std::pair<std::string, long>>& entries() const { return entries_; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::pair<std::string, long>> entries_;
};

// Values held under names kept in first-seen order.
template <typename Value>
class FirstSeenMap {
 public:
  // Calls create only for a name not seen before. The reference returned points into a vector and
  // holds only until the next new name is added.
  Value& at(const std::string& name, const std::function<Value()>& create) {
    const auto [place, added] = index_.try_emplace(name, values_.size());
    if (added) values_.emplace_back(name, create());
    return values_[place->second].second;
  }
  // directory_rows sorts this list in place, after which the places in index_ no longer fit; at()
  // must not be called again then.
  std::vector<std::pair<std::string, Value>>& values() { return values_; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::pair<std::string, Value>> values_;
};

// The view refers to the given string and copies nothing, so the record must outlive it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

bool is_election_result(const ObservationNames& record) {
  return scrape::row_kind_named(record.row_kind) == scrape::RowKind::election_result;
}

// One decimal of the exact stored value, halves to even: 1 of 16 gives 6.2.
std::string one_decimal(double value) {
  char buffer[64];
  // to_chars ignores the locale, so the decimal sign is a point on every computer.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  return std::string(buffer, written.ptr);
}

std::string joined_names(const FirstSeenCounts& counts, std::size_t limit) {
  std::vector<std::string> names;
  for (const auto& [name, count] : counts.most_frequent(limit)) names.push_back(name);
  return fmt::format("{}", fmt::join(names, ", "));
}

// Shares are taken of all the row's observations, not only of the names listed: 3 of 8 gives
// "37.5%". When the limit cuts names off, the listed shares add up to less than 100.
std::string joined_shares(const FirstSeenCounts& counts, std::size_t limit, long observations) {
  std::vector<std::string> shares;
  // At least 1, so that the division below never has zero under it.
  const double total = static_cast<double>(std::max(observations, 1L));
  for (const auto& [name, count] : counts.most_frequent(limit)) {
    shares.push_back(fmt::format("{}: {}%", name, one_decimal(static_cast<double>(count) / total * 100.0)));
  }
  return fmt::format("{}", fmt::join(shares, "; "));
}

// What one directory counts under each of its names.
struct DirectoryRow {
  std::optional<std::string> first_date;
  std::optional<std::string> last_date;
  long observations = 0;
  FirstSeenCounts raw_names;
  FirstSeenCounts others;

  // Also counts the observation, even one without a date, so it must be called exactly once per
  // record; the shares are divided by this count.
  void add_date(const std::optional<std::string>& date) {
    ++observations;
    if (!date) return;
    // Dates are compared as text, which for ISO dates such as "2025-11-07" is also their order in
    // time.
    if (!first_date || *first_date > *date) first_date = *date;
    if (!last_date || *last_date < *date) last_date = *date;
  }
};

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// How the two directories differ: whose name a row carries and what it counts beside it.
struct DirectoryKind {
  std::string_view name_member;
  std::string_view others_member;
  std::size_t raw_name_limit;
  std::size_t other_limit;
  std::string_view note;
  // A reference, not a copy: the map must outlive this object.
  const std::map<std::string_view, DirectoryEntry>& entries;
  bool with_category;
};

Json directory_rows(std::vector<std::pair<std::string, DirectoryRow>>& rows, const DirectoryKind& kind) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.second.observations != b.second.observations) return a.second.observations > b.second.observations;
    return a.first < b.first;
  });
  Json out = Json::array();
  for (const auto& [name, row] : rows) {
    const auto found = kind.entries.find(name);
    // A name without a stored entry gets an empty one, so its row still appears, with the default
    // address and website.
    const DirectoryEntry entry = found != kind.entries.end() ? found->second : DirectoryEntry{};
    auto [wikipedia, status] = directory_wikipedia(entry, name);
    Json record = Json::object();
    record[std::string(kind.name_member)] = name;
    record["first_date"] = optional_text(row.first_date);
    record["last_date"] = optional_text(row.last_date);
    record["observations"] = row.observations;
    if (kind.with_category) record["category"] = client_category(name);
    record["raw_names"] = joined_names(row.raw_names, kind.raw_name_limit);
    record[std::string(kind.others_member)] = joined_shares(row.others, kind.other_limit, row.observations);
    record["address"] = std::string(entry.address);
    record["website"] = std::string(entry.website);
    record["wikipedia"] = std::move(wikipedia);
    record["wikipedia_status"] = std::move(status);
    record["note"] = std::string(kind.note);
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace

// The member pointer chooses which name of a record is grouped, and canonical must be the function
// that belongs to it.
Json build_name_similarity_groups(const std::vector<ObservationNames>& records,
                                  std::optional<std::string> ObservationNames::*field, const CanonicalName& canonical,
                                  std::string_view label) {
  FirstSeenMap<FirstSeenCounts> groups;
  for (const ObservationNames& record : records) {
    if (is_election_result(record)) continue;
    // Collapsed before counting, so spellings that differ only in their white space count as one.
    const std::string spelling = collapse_white_space((record.*field).value_or(""));
    if (spelling.empty()) continue;
    const std::string name = canonical(spelling);
    // Polls without a client share no name, so they form no group.
    if (name.empty() || name == NO_CLIENT) continue;
    groups.at(name, [] { return FirstSeenCounts{}; }).add(spelling);
  }
  std::vector<std::pair<std::string, Json>> made;
  for (const auto& [name, spellings] : groups.values()) {
    const auto& all = spellings.entries();
    // A group is of interest only if something was merged or renamed: "stern" alone is skipped,
    // while "Stern" alone, which becomes "stern", is kept.
    if (all.size() == 1 && all.front().first == name) continue;
    std::vector<std::string> variants;
    for (const auto& [spelling, count] : spellings.most_frequent(GROUP_VARIANTS)) {
      variants.push_back(fmt::format("{} ({})", spelling, count));
    }
    long observations = 0;
    for (const auto& entry : all) observations += entry.second;
    Json group = Json::object();
    group["group"] = std::string(label);
    group["canonical"] = name;
    group["variants"] = fmt::format("{}", fmt::join(variants, "; "));
    group["variant_count"] = all.size();
    group["observations"] = observations;
    group["note"] = std::string(GROUP_NOTE);
    made.emplace_back(name, std::move(group));
  }
  std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
    // The lambda's parameters are generic, so "template" is needed for the compiler to read
    // get<long> as a template call.
    const auto count_a = a.second["observations"].template get<long>();
    const auto count_b = b.second["observations"].template get<long>();
    if (count_a != count_b) return count_a > count_b;
    return a.first < b.first;
  });
  Json out = Json::array();
  for (auto& entry : made) out.push_back(std::move(entry.second));
  return out;
}

Json build_institute_directory(const std::vector<ObservationNames>& records) {
  FirstSeenMap<DirectoryRow> rows;
  for (const ObservationNames& record : records) {
    if (is_election_result(record)) continue;
    const std::string institute = canonical_institute_name(view(record.institute));
    // Records without an institute are left out here, whereas the client directory counts them
    // under "ohne Institut".
    if (institute.empty()) continue;
    DirectoryRow& row = rows.at(institute, [] { return DirectoryRow{}; });
    row.raw_names.add(record.institute.value_or(""));
    // Never empty: polls without a client count as "ohne Auftraggeber", so the shares cover every
    // observation of the institute.
    row.others.add(canonical_client_name(view(record.client)));
    row.add_date(record.publication_date);
  }
  return directory_rows(rows.values(), {"institute", "clients_percent", 5, 8, INSTITUTE_NOTE, institute_directory(), false});
}

Json build_client_directory(const std::vector<ObservationNames>& records) {
  FirstSeenMap<DirectoryRow> rows;
  for (const ObservationNames& record : records) {
    if (is_election_result(record)) continue;
    // Nothing is skipped for want of a client; such polls share the row "ohne Auftraggeber".
    const std::string client = canonical_client_name(view(record.client));
    DirectoryRow& row = rows.at(client, [] { return DirectoryRow{}; });
    // A missing or empty client has no spelling to show, so the canonical name is counted in its
    // place.
    row.raw_names.add(record.client && !record.client->empty() ? *record.client : client);
    const std::string institute = canonical_institute_name(view(record.institute));
    row.others.add(institute.empty() ? std::string(NO_INSTITUTE) : institute);
    row.add_date(record.publication_date);
  }
  return directory_rows(rows.values(), {"client", "institutes_percent", 6, 10, CLIENT_NOTE, client_directory(), true});
}

}  // namespace stimmwaage::cache
