#pragma once

#include <string_view>

namespace stimmwaage::cache {

// The queries of the site data export. SQLite's own ordering holds throughout: texts by code
// point, NULL first in ascending and last in descending order. Ties on every named key are
// broken by the observation (and the coalition) so that a rerun writes the same bytes.

inline constexpr std::string_view COUNTS_QUERY = R"(SELECT
  (SELECT COUNT(*) FROM pages) AS pages,
  (SELECT COUNT(*) FROM poll_observations) AS observations,
  (SELECT COUNT(*) FROM poll_values) AS "values",
  (SELECT COUNT(*) FROM coalition_sums) AS coalitions)";

inline constexpr std::string_view SCOPES_QUERY = R"(SELECT election_type, page_kind, jurisdiction,
  COUNT(*) AS observations, MIN(publication_date) AS min_date, MAX(publication_date) AS max_date
FROM poll_observations
GROUP BY election_type, page_kind, jurisdiction
ORDER BY election_type, page_kind, jurisdiction)";

inline constexpr std::string_view LATEST_VALUES_QUERY = R"(SELECT o.observation_id, o.election_type,
  o.jurisdiction, o.page_kind, o.row_kind, o.publication_date, o.institute, o.client, o.sample_size,
  o.fieldwork_text, o.fieldwork_start, o.fieldwork_end, o.method, o.url, v.party, v.percent
FROM poll_values v JOIN poll_observations o ON o.observation_id = v.observation_id
WHERE o.row_kind IN ('poll', 'election_result')
ORDER BY o.publication_date DESC, o.observation_id DESC, v.party ASC)";

inline constexpr std::string_view POLL_VALUES_QUERY = R"(SELECT o.observation_id, o.election_type,
  o.jurisdiction, o.page_kind, o.row_kind, o.publication_date, o.institute, o.client, o.sample_size,
  o.fieldwork_text, o.fieldwork_start, o.fieldwork_end, o.method, o.url, v.party, v.percent
FROM poll_values v JOIN poll_observations o ON o.observation_id = v.observation_id
WHERE o.row_kind IN ('poll', 'election_result', 'average') AND o.publication_date IS NOT NULL
ORDER BY o.election_type, o.jurisdiction, o.publication_date, o.observation_id, v.party)";

// LATEST_VALUES_QUERY and POLL_VALUES_QUERY in two steps each (ValueRecords): the observations
// each takes, ranked in its order in a temporary table whose row id is the rank, then their
// values read through the primary key (observation_id, party) in rank order, which needs no sort.
inline constexpr std::string_view LATEST_VALUE_OBSERVATIONS_TABLE = R"(DROP TABLE IF EXISTS temp.export_latest_observations;
CREATE TEMP TABLE export_latest_observations (rank INTEGER PRIMARY KEY, observation_id INTEGER);
INSERT INTO temp.export_latest_observations
SELECT ROW_NUMBER() OVER (ORDER BY publication_date DESC, observation_id DESC), observation_id
FROM poll_observations
WHERE row_kind IN ('poll', 'election_result'))";

inline constexpr std::string_view LATEST_VALUE_OBSERVATIONS_QUERY = R"(SELECT o.observation_id, o.election_type,
  o.jurisdiction, o.page_kind, o.row_kind, o.publication_date, o.institute, o.client, o.sample_size,
  o.fieldwork_text, o.fieldwork_start, o.fieldwork_end, o.method, o.url
FROM temp.export_latest_observations r JOIN poll_observations o ON o.observation_id = r.observation_id
ORDER BY r.rank)";

inline constexpr std::string_view LATEST_RANKED_VALUES_QUERY = R"(SELECT r.rank, v.party, v.percent
FROM temp.export_latest_observations r JOIN poll_values v ON v.observation_id = r.observation_id
ORDER BY r.rank, v.party)";

inline constexpr std::string_view POLL_VALUE_OBSERVATIONS_TABLE = R"(DROP TABLE IF EXISTS temp.export_poll_value_observations;
CREATE TEMP TABLE export_poll_value_observations (rank INTEGER PRIMARY KEY, observation_id INTEGER);
INSERT INTO temp.export_poll_value_observations
SELECT ROW_NUMBER() OVER (ORDER BY election_type, jurisdiction, publication_date, observation_id), observation_id
FROM poll_observations
WHERE row_kind IN ('poll', 'election_result', 'average') AND publication_date IS NOT NULL)";

inline constexpr std::string_view POLL_VALUE_OBSERVATIONS_QUERY = R"(SELECT o.observation_id, o.election_type,
  o.jurisdiction, o.page_kind, o.row_kind, o.publication_date, o.institute, o.client, o.sample_size,
  o.fieldwork_text, o.fieldwork_start, o.fieldwork_end, o.method, o.url
FROM temp.export_poll_value_observations r JOIN poll_observations o ON o.observation_id = r.observation_id
ORDER BY r.rank)";

inline constexpr std::string_view POLL_RANKED_VALUES_QUERY = R"(SELECT r.rank, v.party, v.percent
FROM temp.export_poll_value_observations r JOIN poll_values v ON v.observation_id = r.observation_id
ORDER BY r.rank, v.party)";

inline constexpr std::string_view COALITIONS_QUERY = R"(SELECT o.observation_id, o.election_type,
  o.jurisdiction, o.publication_date, o.institute, o.row_kind, o.url, c.coalition, c.coalition_name,
  COALESCE(c.coalition_name, c.coalition) AS coalition_label, c.party_count, c.percent_sum,
  c.eligible_percent_sum, c.seat_estimate, c.parliament_seats_model, c.majority
FROM coalition_sums c JOIN poll_observations o ON o.observation_id = c.observation_id
WHERE (c.coalition_name IS NOT NULL OR instr(c.coalition, 'AfD') > 0)
  AND o.row_kind IN ('poll', 'election_result') AND o.publication_date IS NOT NULL
ORDER BY o.election_type, o.jurisdiction, c.coalition_name, o.publication_date, o.observation_id,
  c.coalition)";

// COALITIONS_QUERY in two steps (CoalitionRecords): the observations it takes, ranked in its
// order (scope first, then date and id), then the coalition rows sorted by those ranks.
inline constexpr std::string_view COALITION_OBSERVATIONS_TABLE = R"(CREATE TEMP TABLE export_coalition_observations (
  observation_id INTEGER PRIMARY KEY, position INTEGER, scope INTEGER, election_type, jurisdiction,
  publication_date, institute, row_kind, url);
INSERT INTO temp.export_coalition_observations
SELECT observation_id,
  ROW_NUMBER() OVER (ORDER BY election_type, jurisdiction, publication_date, observation_id),
  DENSE_RANK() OVER (ORDER BY election_type, jurisdiction),
  election_type, jurisdiction, publication_date, institute, row_kind, url
FROM poll_observations
WHERE row_kind IN ('poll', 'election_result') AND publication_date IS NOT NULL)";

inline constexpr std::string_view COALITION_OBSERVATIONS_QUERY = R"(SELECT observation_id, election_type,
  jurisdiction, publication_date, institute, row_kind, url
FROM temp.export_coalition_observations
ORDER BY position)";

inline constexpr std::string_view RANKED_COALITIONS_QUERY = R"(SELECT r.position, c.coalition, c.coalition_name,
  c.party_count, c.percent_sum, c.eligible_percent_sum, c.seat_estimate, c.parliament_seats_model, c.majority
FROM coalition_sums c JOIN temp.export_coalition_observations r ON r.observation_id = c.observation_id
WHERE c.coalition_name IS NOT NULL OR instr(c.coalition, 'AfD') > 0
ORDER BY r.scope, c.coalition_name, r.position, c.coalition)";

inline constexpr std::string_view DATABASE_PAGES_QUERY = R"(SELECT page_id, url, kind, title, fetched_at
FROM pages
WHERE kind IN ('bundestag_overview', 'bundestag_institute', 'bundestag_archive', 'bundestag_laender',
  'landtag', 'europawahl')
ORDER BY page_id)";

inline constexpr std::string_view OBSERVATIONS_QUERY = R"(SELECT o.observation_id, o.election_type,
  o.jurisdiction, o.page_kind, o.row_kind, o.publication_date, o.institute, o.client, o.sample_size,
  o.fieldwork_text, o.fieldwork_start, o.fieldwork_end, o.method, o.url,
  COUNT(v.observation_id) AS party_count
FROM poll_observations o LEFT JOIN poll_values v ON v.observation_id = o.observation_id
WHERE o.row_kind IN ('poll', 'election_result', 'average') AND o.publication_date IS NOT NULL
GROUP BY o.observation_id
ORDER BY o.publication_date DESC, o.observation_id DESC)";

// What the directories count of the observations of OBSERVATIONS_QUERY, in its order.
inline constexpr std::string_view OBSERVATION_NAMES_QUERY = R"(SELECT row_kind, institute, client, publication_date
FROM poll_observations
WHERE row_kind IN ('poll', 'election_result', 'average') AND publication_date IS NOT NULL
ORDER BY publication_date DESC, observation_id DESC)";

inline constexpr std::string_view COUNTS_BY_KIND_QUERY = R"(SELECT election_type, jurisdiction, row_kind,
  COUNT(*) AS observations, MIN(publication_date) AS min_date, MAX(publication_date) AS max_date
FROM poll_observations
GROUP BY election_type, jurisdiction, row_kind
ORDER BY election_type, jurisdiction, row_kind)";

inline constexpr std::string_view MISSING_METADATA_QUERY = R"(SELECT election_type, jurisdiction, row_kind,
  SUM(CASE WHEN institute IS NULL OR institute = '' THEN 1 ELSE 0 END) AS missing_institute,
  SUM(CASE WHEN client IS NULL OR client = '' THEN 1 ELSE 0 END) AS missing_client,
  SUM(CASE WHEN sample_size IS NULL THEN 1 ELSE 0 END) AS missing_sample,
  SUM(CASE WHEN fieldwork_text IS NULL OR fieldwork_text = '' THEN 1 ELSE 0 END) AS missing_fieldwork,
  COUNT(*) AS observations
FROM poll_observations
GROUP BY election_type, jurisdiction, row_kind
ORDER BY election_type, jurisdiction, row_kind)";

// The dated observations read from a table row of a page of the current run: an observation
// carried over from an earlier run keeps a page id that may now name another page.
inline constexpr std::string_view ROW_OBSERVATIONS_QUERY = R"(SELECT o.observation_id, o.page_id,
  o.table_index, o.row_index, o.page_kind, o.raw_meta_json, p.raw_path
FROM poll_observations o JOIN pages p ON p.page_id = o.page_id AND p.url = o.url
WHERE o.publication_date IS NOT NULL AND o.row_index >= 0
ORDER BY o.page_id, o.observation_id)";

// The dated observations read from a row whose source the database does not record.
inline constexpr std::string_view UNRECORDED_ROW_OBSERVATIONS_QUERY = R"(SELECT o.observation_id, o.page_id,
  o.table_index, o.row_index, o.page_kind, o.raw_meta_json, p.raw_path
FROM poll_observations o JOIN pages p ON p.page_id = o.page_id AND p.url = o.url
WHERE o.publication_date IS NOT NULL AND o.row_index >= 0
  AND NOT EXISTS (SELECT 1 FROM observation_sources s WHERE s.observation_id = o.observation_id)
ORDER BY o.page_id, o.observation_id)";

// The cells of the raw row each dated observation was read from, as the scraper recorded it:
// one line per cell in column order, or one without a cell (NULL) for a row without cells.
inline constexpr std::string_view RECORDED_RAW_ROWS_QUERY = R"(SELECT s.observation_id, c.cell_text
FROM observation_sources s
JOIN poll_observations o ON o.observation_id = s.observation_id
JOIN pages p ON p.page_id = o.page_id AND p.url = o.url
LEFT JOIN raw_table_cells c ON c.page_id = o.page_id AND c.table_index = s.raw_table_index
  AND c.row_index = s.raw_row_index
WHERE s.archived = 0 AND s.raw_table_index IS NOT NULL AND s.raw_row_index IS NOT NULL
  AND o.publication_date IS NOT NULL AND o.row_index >= 0
ORDER BY s.observation_id, c.col_index)";

inline constexpr std::string_view RAW_CELLS_QUERY = R"(SELECT page_id, table_index, row_index, col_index,
  cell_text
FROM raw_table_cells
ORDER BY page_id, table_index, row_index, col_index)";

}  // namespace stimmwaage::cache
