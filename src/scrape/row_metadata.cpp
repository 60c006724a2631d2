/*
 * Works out what a table row says beside its party figures: who polled, for whom, when, how, and
 * whether it is a poll or an election result. A RowMetadataReader folds the headings once and then
 * answers rows by column index, so a row must carry exactly the names it was built from; any other
 * row gets a reader of its own. Headings are found by folded substring, in the order of the
 * candidate lists. Within a row the steps build on each other: the date text helps to find the
 * institute, the untidied institute may supply the publication date, and that date goes into
 * reading the fieldwork.
 */
#include "scrape/row_metadata.hpp"

#include <algorithm>
#include <initializer_list>

#include "scrape/pages.hpp"
#include "scrape/text_parsing.hpp"
#include "support/ascii_case.hpp"
#include "support/json_text.hpp"
#include "support/patterns.hpp"
#include "support/unicode_case.hpp"

namespace stimmwaage::scrape {

using support::Pattern;

namespace {

// Matches only at the end of the text: "Institut A (12.03.2024)" loses its date, while a
// parenthesis without a full date stays.
const Pattern& trailing_date_pattern() {
  static const Pattern pattern(R"(\s*\(\d{1,2}\.\d{1,2}\.\d{4}\)\s*$)");
  return pattern;
}

// "Forschungs- gruppe" as the site breaks long names inside a cell.
const Pattern& broken_word_pattern() {
  // White space after the hyphen is required, so a properly hyphenated name keeps its hyphen, and
  // so does a dash with spaces on both sides.
  static const Pattern pattern(R"((?<=\w)-\s+(?=\w))");
  return pattern;
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there and pass as
// ASCII.
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lower case, with the common all-ASCII text kept away from ICU.
std::string lower(std::string_view text) {
  if (!is_ascii(text)) return support::lower_case(text);
  return support::ascii_lower(text);
}

// Candidates and column names both go through this one fold, which is what lets lookup compare
// them as plain bytes.
std::string fold_heading(std::string_view heading) { return lower(strip_accents_for_code(heading)); }

// The candidate headings of each entry, folded once.
std::vector<std::string> folded(std::initializer_list<std::string_view> candidates) {
  std::vector<std::string> texts;
  for (const std::string_view candidate : candidates) texts.push_back(fold_heading(candidate));
  return texts;
}

const std::vector<std::string>& date_headings() {
  static const std::vector<std::string> headings = folded({"Datum"});
  return headings;
}
const std::vector<std::string>& institute_headings() {
  static const std::vector<std::string> headings = folded({"Institut"});
  return headings;
}
const std::vector<std::string>& published_headings() {
  static const std::vector<std::string> headings = folded({"Veröffentl.", "Veroeffentl."});
  return headings;
}
const std::vector<std::string>& client_headings() {
  // "Auftrag- geber" is the heading as a line break leaves it. "Quelle" comes last, so it counts
  // only when neither of the others has a filled cell.
  static const std::vector<std::string> headings = folded({"Auftraggeber", "Auftrag- geber", "Quelle"});
  return headings;
}
const std::vector<std::string>& sample_headings() {
  // The combined heading comes first, so it is preferred to a column that holds just one of the
  // two.
  static const std::vector<std::string> headings = folded({"Befragte Zeitraum", "Befragte", "Zeitraum"});
  return headings;
}
const std::vector<std::string>& fieldwork_headings() {
  static const std::vector<std::string> headings = folded({"Zeitraum"});
  return headings;
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The order of the texts is their precedence: the first that holds a date decides.
std::optional<std::string> first_date(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) {
    if (auto date = parse_date(text)) return date;
  }
  return std::nullopt;
}

// Tries the institute's own cell, then the page's default, and last the text before the
// parenthesis in the date cell: "Institut A (12.03.2024)" gives "Institut A".
std::optional<std::string> institute_of(std::string institute_cell, std::string_view date_text,
                                        const std::optional<std::string>& default_institute) {
  std::optional<std::string> institute = non_empty(std::move(institute_cell));
  if (!institute && default_institute) institute = *default_institute;
  if ((!institute || institute->empty()) && date_text.find(" (") != std::string_view::npos) {
    institute = strip_chars(date_text.substr(0, date_text.find('(')));
  }
  return institute;
}

// The date goes first, then the words broken at a hyphen are closed up.
std::string tidy_institute(std::string_view institute) {
  const std::string without_date = strip_chars(trailing_date_pattern().replace_all(institute, ""));
  return strip_chars(broken_word_pattern().replace_all(without_date, ""));
}

// Searches the cells, not the headings. Joining them with one space also finds a phrase split over
// two neighbours, such as "Bundestagswahl" followed by "am 23.02.2025".
bool reads_as_election_result(const CellRow& row) {
  std::string joined;
  for (const auto& [name, cell] : row) {
    if (!joined.empty()) joined += ' ';
    joined += cell;
  }
  // A row of only empty cells still joins to spaces; that is no election either way. Lower
  // case for ASCII alone finds the same words as full lower case: no letter beyond ASCII
  // lowers to one of their letters (only U+212A lowers to "k", and U+0130 to "i" with a
  // combining dot after it, never followed by "s"), and ASCII letters lower alike in both.
  const std::string lowered = support::ascii_lower(joined);
  return lowered.find("wahl am") != std::string::npos ||
         lowered.find("wahlergebnis") != std::string::npos;
}

// Page kinds other than these two, single institutes' pages among them, count as federal polls.
std::string election_type_of(std::string_view url) {
  const PageKind kind = page_kind(url);
  if (kind == PageKind::landtag || kind == PageKind::europawahl) return std::string(page_kind_name(kind));
  return "bundestag";
}

}  // namespace

// Names are unique afterwards: a repeated one keeps its first place and takes the later cell, even
// an empty one.
CellRow clean_row(const CellRow& row) {
  CellRow cleaned;
  cleaned.reserve(row.size());
  for (const auto& [name, cell] : row) {
    std::string cleaned_name = clean_text(name);
    std::string cleaned_cell = clean_text(cell);
    auto known = std::find_if(cleaned.begin(), cleaned.end(),
                              [&](const auto& entry) { return entry.first == cleaned_name; });
    if (known == cleaned.end()) {
      cleaned.emplace_back(std::move(cleaned_name), std::move(cleaned_cell));
    } else {
      known->second = std::move(cleaned_cell);
    }
  }
  return cleaned;
}

// The view points into the row and is good only while the row lives unchanged. A missing name and
// an empty cell look the same to the caller.
std::string_view cell_under(const CellRow& row, std::string_view name) {
  const auto entry = std::find_if(row.begin(), row.end(),
                                  [&](const auto& known) { return known.first == name; });
  if (entry == row.end()) return {};
  return entry->second;
}

std::vector<std::string> names_of(const CellRow& row) {
  std::vector<std::string> names;
  names.reserve(row.size());
  for (const auto& [name, cell] : row) names.push_back(name);
  return names;
}

// Written as json_spaced writes the object of the row's cells, without building it: this runs
// once per poll row. A name that repeats keeps its first place and takes its last cell, as a
// JSON object's member does.
std::string row_meta_json(const CellRow& cleaned_row) {
  if (cleaned_row.empty()) return "{}";
  std::size_t size = 2;
  // Eight more bytes for each entry: four quotes, the ": " and the ", ". Only escaped characters
  // can make the text outgrow this.
  for (const auto& [name, cell] : cleaned_row) size += name.size() + cell.size() + 8;
  std::string out;
  out.reserve(size);
  out += '{';
  for (std::size_t i = 0; i < cleaned_row.size(); ++i) {
    const std::string& name = cleaned_row[i].first;
    const auto same_name = [&](const auto& entry) { return entry.first == name; };
    if (std::any_of(cleaned_row.begin(), cleaned_row.begin() + static_cast<long>(i), same_name)) continue;
    const auto last = std::find_if(cleaned_row.rbegin(), cleaned_row.rend(), same_name);
    // The first entry is never skipped as a repeat, so from the second one on there is always
    // something before the comma.
    if (i > 0) out += ", ";
    support::append_json_string(out, name);
    out += ": ";
    support::append_json_string(out, last->second);
  }
  out += '}';
  return out;
}

RowMetadataReader::RowMetadataReader(std::vector<std::string> cleaned_names, std::string_view url,
                                     std::string_view section,
                                     std::optional<std::string_view> default_institute)
    : names_(std::move(cleaned_names)),
      url_(url),
      election_type_(election_type_of(url)),
      jurisdiction_(jurisdiction_for_url(url, section)),
      section_(section) {
  // Copied, so that the reader does not depend on the caller's text staying alive.
  if (default_institute) default_institute_ = std::string(*default_institute);
  for (std::size_t column = 0; column < names_.size(); ++column) {
    const std::string& name = names_[column];
    // The first column without a heading is remembered because read takes its cell as the date
    // when no date heading gives one.
    if (name.empty() && !unnamed_column_) unnamed_column_ = column;
    if (!undecided_column_ &&
        (name.find("Nichtw") != std::string::npos || name.find("Unentschl") != std::string::npos)) {
      undecided_column_ = column;
    }
    // Of two names with the same folded form the later one answers, in the earlier one's place.
    std::string folded_name = fold_heading(name);
    auto known = std::find_if(headings_.begin(), headings_.end(),
                              [&](const Heading& heading) { return heading.folded == folded_name; });
    if (known == headings_.end()) {
      headings_.push_back({std::move(folded_name), column});
    } else {
      known->column = column;
    }
  }
}

// Guards the indexing in lookup and read, which use stored column numbers without a bounds check;
// names must match in order as well as in number.
bool RowMetadataReader::fits(const CellRow& row) const {
  if (row.size() != names_.size()) return false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i].first != names_[i]) return false;
  }
  return true;
}

// Earlier candidates win over earlier columns.
std::string RowMetadataReader::lookup(const CellRow& row, const std::vector<std::string>& candidates) const {
  for (const std::string& candidate : candidates) {
    for (const Heading& heading : headings_) {
      // A heading only has to contain the candidate, so "befragte" also finds "befragte zeitraum".
      // An empty cell does not end the search; later headings and then later candidates still get
      // their turn.
      if (heading.folded.find(candidate) == std::string::npos) continue;
      const std::string& cell = row[heading.column].second;
      if (!cell.empty()) return cell;
    }
  }
  return {};
}

RowMetadata RowMetadataReader::read(const CellRow& row) const {
  // Goes one level deep at most, since a reader built from the row's own names fits that row.
  if (!fits(row)) return RowMetadataReader(names_of(row), url_, section_, default_institute_).read(row);

  std::string date_text = lookup(row, date_headings());
  if (date_text.empty() && unnamed_column_) date_text = row[*unnamed_column_].second;
  std::optional<std::string> institute =
      institute_of(lookup(row, institute_headings()), date_text, default_institute_);
  // Has to come before the institute is tidied: a date in parentheses behind the institute's name
  // may be the only one in the row, and tidying removes it.
  std::optional<std::string> publication_date =
      first_date({date_text, lookup(row, published_headings()), institute.value_or("")});
  if (institute && !institute->empty()) institute = tidy_institute(*institute);

  std::string client = lookup(row, client_headings());
  const std::string sample_text = lookup(row, sample_headings());
  std::string fieldwork_text = lookup(row, fieldwork_headings());
  if (fieldwork_text.empty() &&
      strip_accents_for_code(sample_text).find("Zeitraum") == std::string::npos) {
    fieldwork_text = sample_text;
  }

  SampleAndMethod sample = parse_sample_and_method(sample_text);
  // A size of 0 counts as missing and is replaced by whatever the fieldwork text gives, even
  // nothing. A method already found is kept.
  if (!sample.sample_size || *sample.sample_size == 0) {
    SampleAndMethod from_fieldwork = parse_sample_and_method(fieldwork_text);
    sample.sample_size = from_fieldwork.sample_size;
    if (!sample.method) sample.method = std::move(from_fieldwork.method);
  }
  const Fieldwork fieldwork = parse_fieldwork(fieldwork_text, publication_date);

  RowKind row_kind = RowKind::poll;
  // An election has no polling institute, so the name found there moves to the client if that is
  // still empty, and the institute is cleared either way.
  if (reads_as_election_result(row)) {
    row_kind = RowKind::election_result;
    if (client.empty()) client = institute.value_or("");
    institute.reset();
  }

  RowMetadata metadata;
  metadata.election_type = election_type_;
  metadata.jurisdiction = jurisdiction_;
  metadata.section = section_;
  metadata.row_kind = row_kind;
  metadata.institute = std::move(institute);
  metadata.client = non_empty(std::move(client));
  metadata.publication_date = std::move(publication_date);
  metadata.fieldwork_text = non_empty(std::move(fieldwork_text));
  metadata.fieldwork_start = fieldwork.start;
  metadata.fieldwork_end = fieldwork.end;
  metadata.method = std::move(sample.method);
  metadata.sample_size = sample.sample_size;
  // Stays absent when no heading contains "Nichtw" or "Unentschl".
  if (undecided_column_) metadata.undecided_percent = parse_percent(row[*undecided_column_].second);
  // Written from the row itself, so it keeps the cells as they stood, whatever was moved or tidied
  // above.
  metadata.raw_meta_json = row_meta_json(row);
  return metadata;
}

// For a single row that is not yet cleaned. A whole table is cheaper with one reader kept for all
// its rows, as the headings are then folded once.
RowMetadata metadata_from_row(const CellRow& row, std::string_view url, std::string_view section,
                              std::optional<std::string_view> default_institute) {
  const CellRow cleaned = clean_row(row);
  return RowMetadataReader(names_of(cleaned), url, section, default_institute).read(cleaned);
}

// Takes the metadata by value, so a caller that is done with it can move it in. The ids, the table
// and row index, the url and the page kind are left alone; the caller sets those.
void apply_metadata(Observation& observation, RowMetadata metadata) {
  observation.election_type = std::move(metadata.election_type);
  observation.jurisdiction = std::move(metadata.jurisdiction);
  observation.section = std::move(metadata.section);
  observation.row_kind = metadata.row_kind;
  observation.institute = std::move(metadata.institute);
  observation.client = std::move(metadata.client);
  observation.publication_date = std::move(metadata.publication_date);
  observation.fieldwork_text = std::move(metadata.fieldwork_text);
  observation.fieldwork_start = std::move(metadata.fieldwork_start);
  observation.fieldwork_end = std::move(metadata.fieldwork_end);
  observation.method = std::move(metadata.method);
  observation.sample_size = metadata.sample_size;
  observation.undecided_percent = metadata.undecided_percent;
  observation.raw_meta_json = std::move(metadata.raw_meta_json);
}

}  // namespace stimmwaage::scrape
