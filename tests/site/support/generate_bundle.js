// A large bundle with the shape and member order of the export, made up from a fixed seed:
// twenty years of polls for the Bundestag, the European Parliament and every state parliament,
// the change log at its limit of 500 entries, a few hundred watched pages. Its size is chosen
// in bytes; the polls per parliament grow until the bundle text reaches it.
"use strict";

const STATES = ["Baden-Wuerttemberg", "Bayern", "Berlin", "Brandenburg", "Bremen", "Hamburg", "Hessen", "Mecklenburg-Vorpommern",
  "Niedersachsen", "Nordrhein-Westfalen", "Rheinland-Pfalz", "Saarland", "Sachsen", "Sachsen-Anhalt", "Schleswig-Holstein", "Thueringen"];
const INSTITUTES = ["Allensbach", "Forsa", "Forschungsgruppe Wahlen", "GMS", "INSA", "Infratest dimap", "Ipsos", "Verian", "YouGov", "Pollytix"];
const CLIENTS = ["FAZ", "RTL/n-tv", "ZDF", "BILD", "ARD", "ohne Auftraggeber", "Der Spiegel", "Focus", "stern", "Die Welt"];
const FEDERAL = { "CDU/CSU": 30, SPD: 18, GRUENE: 12, FDP: 6, AfD: 17, LINKE: 5, BSW: 4, SONSTIGE: 8 };
const STATE_PARTIES = { CDU: 28, SPD: 20, GRUENE: 13, FDP: 6, AfD: 18, LINKE: 6, FW: 3, SONSTIGE: 6 };
const NAMED = [["Union-SPD", ["CDU/CSU", "SPD"]], ["Union-Gruene", ["CDU/CSU", "GRUENE"]], ["Ampel", ["SPD", "GRUENE", "FDP"]],
  ["Jamaika", ["CDU/CSU", "GRUENE", "FDP"]], ["Kenia", ["CDU/CSU", "SPD", "GRUENE"]], ["Deutschland", ["CDU/CSU", "SPD", "FDP"]]];
const BASE = "https://www.stimmwaage.example";
const FIRST_DAY = Date.UTC(2005, 0, 1) / 86400000;
const LAST_DAY = Date.UTC(2025, 0, 20) / 86400000;

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const iso = (day) => new Date(day * 86400000).toISOString().slice(0, 10);
const round1 = (v) => Math.round(v * 10) / 10;

function scopes() {
  const list = [{ election_type: "bundestag", jurisdiction: "Deutschland", page_kind: "bundestag_institute", base: FEDERAL, weight: 6, seats: 630 },
    { election_type: "europawahl", jurisdiction: "Deutschland", page_kind: "europawahl", base: FEDERAL, weight: 0.5, seats: 96 }];
  for (const s of STATES) list.push({ election_type: "landtag", jurisdiction: s, page_kind: "landtag", base: s === "Bayern" ? { CSU: 40, FW: 12, GRUENE: 14, AfD: 14, SPD: 9, FDP: 3, SONSTIGE: 8 } : STATE_PARTIES, weight: 0.6, seats: 100 });
  return list;
}

function observations(pollsPerWeight, rnd) {
  const list = [];
  let id = 1;
  for (const scope of scopes()) {
    const count = Math.max(4, Math.round(pollsPerWeight * scope.weight));
    const level = { ...scope.base };
    const step = (LAST_DAY - FIRST_DAY) / count;
    for (let i = 0; i < count; i += 1) {
      const day = Math.round(FIRST_DAY + i * step + rnd() * step * 0.5);
      for (const p of Object.keys(level)) level[p] = Math.max(0.5, level[p] + (rnd() - 0.5) * 0.8);
      const total = Object.values(level).reduce((a, b) => a + b, 0);
      const values = {};
      for (const [p, v] of Object.entries(level)) values[p] = round1((v / total) * 100);
      const institute = INSTITUTES[Math.floor(rnd() * INSTITUTES.length)];
      const end = day - 1 - Math.floor(rnd() * 4);
      list.push({
        observation_id: id++, election_type: scope.election_type, jurisdiction: scope.jurisdiction, page_kind: scope.page_kind,
        row_kind: "poll", publication_date: iso(day), institute, client: CLIENTS[Math.floor(rnd() * CLIENTS.length)],
        sample_size: 800 + Math.floor(rnd() * 2400), fieldwork_text: `${iso(end - 4)} – ${iso(end)}`, fieldwork_start: iso(end - 4),
        fieldwork_end: iso(end), method: ["T", "O", "TOM", "CATI"][Math.floor(rnd() * 4)],
        url: `${BASE}/umfragen/${scope.election_type === "landtag" ? `landtage/${scope.jurisdiction.toLowerCase()}` : institute.toLowerCase().replace(/\W+/g, "-")}.htm`,
        values, seats: scope.seats,
      });
    }
  }
  return list;
}

const OBS_MEMBERS = ["observation_id", "election_type", "jurisdiction", "page_kind", "row_kind", "publication_date", "institute", "client",
  "sample_size", "fieldwork_text", "fieldwork_start", "fieldwork_end", "method", "url"];

function valueRecords(obs) {
  const head = {};
  for (const m of OBS_MEMBERS) head[m] = obs[m];
  return Object.keys(obs.values).sort().map((party) => ({ ...head, party, percent: obs.values[party] }));
}

function coalitionRecords(obs) {
  const rows = [];
  const combos = [...NAMED.map(([name, parties]) => [name, parties]), [null, ["CDU/CSU", "AfD"]], [null, ["AfD", "BSW"]], [null, ["CDU", "AfD"]]];
  for (const [name, parties] of combos) {
    if (!parties.every((p) => p in obs.values)) continue;
    const percent = Math.round(parties.reduce((a, p) => a + obs.values[p], 0) * 1000) / 1000;
    const seats = Math.round((percent / 92) * obs.seats);
    rows.push({
      observation_id: obs.observation_id, election_type: obs.election_type, jurisdiction: obs.jurisdiction, publication_date: obs.publication_date,
      institute: obs.institute, row_kind: obs.row_kind, url: obs.url, coalition: parties.join("+"), coalition_name: name,
      coalition_label: name || parties.join("+"), party_count: parties.length, percent_sum: percent, eligible_percent_sum: percent,
      seat_estimate: seats, parliament_seats_model: obs.seats, majority: seats > obs.seats / 2 ? 1 : 0,
    });
  }
  return rows;
}

function byDateDesc(a, b) {
  return a.publication_date < b.publication_date ? 1 : a.publication_date > b.publication_date ? -1 : b.observation_id - a.observation_id;
}

function build(pollsPerWeight, seed) {
  const rnd = random(seed);
  const obs = observations(pollsPerWeight, rnd);
  const newest = [...obs].sort(byDateDesc);
  const ordered = [...obs].sort((a, b) => (a.election_type + a.jurisdiction).localeCompare(b.election_type + b.jurisdiction) ||
    a.publication_date.localeCompare(b.publication_date) || a.observation_id - b.observation_id);
  const coalitions = ordered.flatMap(coalitionRecords).sort((a, b) => (a.election_type + a.jurisdiction).localeCompare(b.election_type + b.jurisdiction) ||
    (a.coalition_name === null ? -1 : 0) - (b.coalition_name === null ? -1 : 0) || String(a.coalition_name).localeCompare(String(b.coalition_name)) ||
    a.publication_date.localeCompare(b.publication_date));
  const pages = [];
  for (let i = 1; i <= 300; i += 1) {
    pages.push({ page_id: i, url: `${BASE}/umfragen/seite-${i}.htm`, kind: "bundestag_institute", title: `Umfrageseite ${i}`,
      fetched_at: "2025-01-20T07:00:00+01:00", enabled: i % 50 !== 0, last_checked_at: "2025-01-21T06:00:00Z",
      last_changed_at: i % 7 === 0 ? "2025-01-21T06:00:00Z" : null, last_status: i % 37 === 0 ? "ERROR Zeitüberschreitung" : "HTTP 200" });
  }
  const entries = [];
  for (let i = 0; i < 500; i += 1) {
    const o = newest[i % newest.length];
    entries.push({ detected_at: `2025-01-${String(21 - Math.floor(i / 50)).padStart(2, "0")}T06:00:00Z`, type: "new_observation",
      title: `Neue Beobachtung: ${o.election_type} ${o.jurisdiction} ${o.publication_date}`, url: o.url, election_type: o.election_type,
      jurisdiction: o.jurisdiction, publication_date: o.publication_date, institute: o.institute, details: "", new_values: o.values });
  }
  const status = { updated_at: "2025-01-21T06:00:05Z", message: "Keine Änderungen gefunden", alert: false, poll_interval_seconds: 10800,
    changed_count: 0, page_changed_count: 0, error_count: 0 };
  const values = newest.flatMap(valueRecords);
  const rawRows = {};
  for (const o of obs) rawRows[String(o.observation_id)] = [o.institute, o.publication_date, ...Object.values(o.values).map(String)];
  const directory = (name) => ({ first_date: iso(FIRST_DAY), last_date: iso(LAST_DAY), observations: 100, raw_names: name, address: "",
    website: "https://example.org/", wikipedia: "", wikipedia_status: "Suche" });
  return {
    "data/summary.json": { generated_at: "2025-01-21T06:00:04Z", counts: { pages: pages.length, observations: obs.length, values: values.length,
      coalitions: coalitions.length }, scopes: [], poll_interval_seconds: 10800, status, archive_cutoff_date: "2021-08-01" },
    "data/latest_values.json": values,
    "data/poll_values.json": ordered.flatMap(valueRecords),
    "data/coalitions_named.json": coalitions,
    "data/pages.json": pages,
    "data/institutes.json": newest.map((o) => {
      const r = {};
      for (const m of OBS_MEMBERS) r[m] = o[m];
      r.party_count = Object.keys(o.values).length;
      return r;
    }),
    "data/institute_directory.json": INSTITUTES.map((name) => ({ institute: name, ...directory(name), clients_percent: "FAZ: 10.0%", note: "" })),
    "data/client_directory.json": CLIENTS.map((name) => ({ client: name, ...directory(name), category: "Medien", institutes_percent: "Forsa: 10.0%", note: "" })),
    "data/official_results.json": STATES.flatMap((s) => [2014, 2019, 2024].map((year) => ({ election_type: "landtag", jurisdiction: s, year,
      year_label: String(year), publication_date: `${year}-09-01`, date_precision: "day", party: "SPD", party_original: "SPD", percent: 20.5,
      seats: 20, url: `${BASE}/ergebnisse/${s.toLowerCase()}.htm`, source_title: `Landtagswahlen ${s}` }))),
    "data/changes.json": { updated_at: "2025-01-21T06:00:05Z", entries },
    "data/status.json": status,
    "data/threshold_rules.json": [],
    "data/coalition_rules.json": {},
    "data/data_quality.json": { archive_cutoff_date: "2021-08-01", archive_cutoff_note: "", counts_by_kind: [], missing_metadata: [],
      official_completeness: [], fetch_failures: [], institute_name_groups: [], client_name_groups: [] },
    "data/observation_raw_rows.json": rawRows,
  };
}

// A bundle whose text is at least `bytes` long (within a few per cent).
function generateBundle(bytes, seed = 20250121) {
  let perWeight = 40;
  let bundle = build(perWeight, seed);
  for (let size = JSON.stringify(bundle).length; size < bytes; size = JSON.stringify(bundle).length) {
    perWeight = Math.max(perWeight + 1, Math.ceil(perWeight * (bytes / size) * 1.01));
    bundle = build(perWeight, seed);
  }
  return bundle;
}

module.exports = { generateBundle };
