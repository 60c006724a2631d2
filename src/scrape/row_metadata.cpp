#include "scrape/row_metadata.hpp"

#include <algorithm>
#include <initializer_list>

#include "scrape/pages.hpp"
#include "scrape/text_parsing.hpp"
#include "support/json_text.hpp"
#include "support/patterns.hpp"
#include "support/unicode_case.hpp"

namespace stimmwaage::scrape {

using support::Pattern;

namespace {

const Pattern& TRAILING_DATE_RE() {
  static const Pattern pattern(R"(\s*\(\d{1,2}\.\d{1,2}\.\d{4}\)\s*$)");
  return pattern;
}

// "Forschungs- gruppe" as the site breaks long names inside a cell.
const Pattern& BROKEN_WORD_RE() {
  static const Pattern pattern(R"((?<=\w)-\s+(?=\w))");
  return pattern;
}

std::string trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lower case, with the common all-ASCII text kept away from ICU.
std::string lower(std::string_view text) {
  if (!is_ascii(text)) return support::lower_case(text);
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::string fold_heading(std::string_view heading) { return lower(strip_accents_for_code(heading)); }

// The headings by their folded form, in column order; of two names with the same folded form
// the later one answers, in the earlier one's place.
class HeadingIndex {
 public:
  explicit HeadingIndex(const CellRow& row) : row_(row) {
    for (const auto& [name, cell] : row) {
      std::string folded = fold_heading(name);
      auto entry = std::find_if(entries_.begin(), entries_.end(),
                                [&](const auto& known) { return known.first == folded; });
      if (entry == entries_.end()) {
        entries_.emplace_back(std::move(folded), name);
      } else {
        entry->second = name;
      }
    }
  }

  // The first non-empty cell under a heading that holds a candidate; earlier candidates win
  // over earlier columns.
  std::string lookup(std::initializer_list<std::string_view> candidates) const {
    for (const std::string_view candidate : candidates) {
      const std::string folded_candidate = fold_heading(candidate);
      for (const auto& [folded, name] : entries_) {
        if (folded.find(folded_candidate) == std::string::npos) continue;
        const std::string_view cell = cell_under(row_, name);
        if (!cell.empty()) return std::string(cell);
      }
    }
    return {};
  }

 private:
  const CellRow& row_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> first_date(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) {
    if (auto date = parse_date(text)) return date;
  }
  return std::nullopt;
}

std::string date_text_of(const CellRow& row, const HeadingIndex& index) {
  std::string date_text = index.lookup({"Datum"});
  if (date_text.empty()) date_text = std::string(cell_under(row, ""));
  return date_text;
}

std::optional<std::string> institute_of(const HeadingIndex& index, std::string_view date_text,
                                        std::optional<std::string_view> default_institute) {
  std::optional<std::string> institute = non_empty(index.lookup({"Institut"}));
  if (!institute && default_institute) institute = std::string(*default_institute);
  if ((!institute || institute->empty()) && date_text.find(" (") != std::string_view::npos) {
    institute = trim(date_text.substr(0, date_text.find('(')));
  }
  return institute;
}

std::string tidy_institute(std::string_view institute) {
  const std::string without_date = trim(TRAILING_DATE_RE().replace_all(institute, ""));
  return trim(BROKEN_WORD_RE().replace_all(without_date, ""));
}

std::optional<double> undecided_of(const CellRow& row) {
  for (const auto& [name, cell] : row) {
    if (name.find("Nichtw") != std::string::npos || name.find("Unentschl") != std::string::npos) {
      return parse_percent(cell);
    }
  }
  return std::nullopt;
}

bool reads_as_election_result(const CellRow& row) {
  std::string joined;
  for (const auto& [name, cell] : row) {
    if (!joined.empty()) joined += ' ';
    joined += cell;
  }
  // A row of only empty cells still joins to spaces; that is no election either way.
  const std::string lowered = lower(joined);
  return lowered.find("wahl am") != std::string::npos ||
         lowered.find("wahlergebnis") != std::string::npos;
}

std::string election_type_of(std::string_view url) {
  const std::string kind = page_kind(url);
  if (kind == "landtag" || kind == "europawahl") return kind;
  return "bundestag";
}

}  // namespace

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

std::string_view cell_under(const CellRow& row, std::string_view name) {
  const auto entry = std::find_if(row.begin(), row.end(),
                                  [&](const auto& known) { return known.first == name; });
  if (entry == row.end()) return {};
  return entry->second;
}

std::string row_meta_json(const CellRow& cleaned_row) {
  support::Json object = support::Json::object();
  for (const auto& [name, cell] : cleaned_row) object[name] = cell;
  return support::json_spaced(object);
}

RowMetadata metadata_from_row(const CellRow& row, std::string_view url, std::string_view section,
                              std::optional<std::string_view> default_institute) {
  const CellRow cleaned = clean_row(row);
  const HeadingIndex index(cleaned);

  const std::string date_text = date_text_of(cleaned, index);
  std::optional<std::string> institute = institute_of(index, date_text, default_institute);
  const std::string publication_lookup = index.lookup({"Veröffentl.", "Veroeffentl."});
  std::optional<std::string> publication_date =
      first_date({date_text, publication_lookup, institute.value_or("")});
  if (institute && !institute->empty()) institute = tidy_institute(*institute);

  std::string client = index.lookup({"Auftraggeber", "Auftrag- geber", "Quelle"});
  const std::string sample_text = index.lookup({"Befragte Zeitraum", "Befragte", "Zeitraum"});
  std::string fieldwork_text = index.lookup({"Zeitraum"});
  if (fieldwork_text.empty() &&
      strip_accents_for_code(sample_text).find("Zeitraum") == std::string::npos) {
    fieldwork_text = sample_text;
  }

  SampleAndMethod sample = parse_sample_and_method(sample_text);
  if (!sample.sample_size || *sample.sample_size == 0) {
    SampleAndMethod from_fieldwork = parse_sample_and_method(fieldwork_text);
    sample.sample_size = from_fieldwork.sample_size;
    if (!sample.method) sample.method = std::move(from_fieldwork.method);
  }
  const Fieldwork fieldwork = parse_fieldwork(fieldwork_text, publication_date);

  std::string row_kind = "poll";
  if (reads_as_election_result(cleaned)) {
    row_kind = "election_result";
    if (client.empty()) client = institute.value_or("");
    institute.reset();
  }

  RowMetadata metadata;
  metadata.election_type = election_type_of(url);
  metadata.jurisdiction = jurisdiction_for_url(url, section);
  metadata.section = std::string(section);
  metadata.row_kind = std::move(row_kind);
  metadata.institute = std::move(institute);
  metadata.client = non_empty(std::move(client));
  metadata.publication_date = std::move(publication_date);
  metadata.fieldwork_text = non_empty(std::move(fieldwork_text));
  metadata.fieldwork_start = fieldwork.start;
  metadata.fieldwork_end = fieldwork.end;
  metadata.method = std::move(sample.method);
  metadata.sample_size = sample.sample_size;
  metadata.undecided_percent = undecided_of(cleaned);
  metadata.raw_meta_json = row_meta_json(cleaned);
  return metadata;
}

void apply_metadata(Observation& observation, RowMetadata metadata) {
  observation.election_type = std::move(metadata.election_type);
  observation.jurisdiction = std::move(metadata.jurisdiction);
  observation.section = std::move(metadata.section);
  observation.row_kind = std::move(metadata.row_kind);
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
