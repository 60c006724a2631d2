// What the pages compute from the data files: observations with their values, the newest poll
// per institute, the polling average, the coalitions of the latest polls, our own checks.
// No page elements here, so the same code runs in the browser and under node.
"use strict";
(function (root) {
  const Format = root.StimmwaageFormat || (typeof require !== "undefined" ? require("./format.js") : null);

  const AVERAGE_WINDOW_DAYS = 30;
  const SUM_TOLERANCE = 3;
  const NOT_A_PARTY = "NICHTWAEHLER_UNENTSCHLOSSEN";

  function asArray(value) {
    return Array.isArray(value) ? value : [];
  }

  function asObject(value) {
    return value && typeof value === "object" && !Array.isArray(value) ? value : {};
  }

  function scopeKey(record) {
    return `${record.election_type ?? ""}|${record.jurisdiction ?? ""}`;
  }

  // Value records (one per party) folded into observations with a party -> percent map, in
  // the order in which the observations first occur.
  function observationsFromValues(values, accept) {
    const byId = new Map();
    for (const v of asArray(values)) {
      if (!v || (accept && !accept(v))) continue;
      let obs = byId.get(v.observation_id);
      if (!obs) {
        obs = {
          observation_id: v.observation_id, election_type: v.election_type, jurisdiction: v.jurisdiction,
          page_kind: v.page_kind, row_kind: v.row_kind, publication_date: v.publication_date,
          institute: v.institute, client: v.client, sample_size: v.sample_size,
          fieldwork_text: v.fieldwork_text, fieldwork_start: v.fieldwork_start, fieldwork_end: v.fieldwork_end,
          method: v.method, url: v.url, values: new Map(),
        };
        byId.set(v.observation_id, obs);
      }
      if (typeof v.percent === "number") obs.values.set(v.party, (obs.values.get(v.party) || 0) + v.percent);
      else if (!obs.values.has(v.party)) obs.values.set(v.party, null);
    }
    return [...byId.values()];
  }

  function newerFirst(a, b) {
    const da = a.publication_date || "", db = b.publication_date || "";
    if (da !== db) return da < db ? 1 : -1;
    return (b.observation_id || 0) - (a.observation_id || 0);
  }

  function parliamentsFrom(map) {
    return [...map.values()].sort((a, b) => Format.compareParliaments(a, b));
  }

  function scopeEntry(map, record, make) {
    const key = scopeKey(record);
    let entry = map.get(key);
    if (!entry) {
      entry = Object.assign({ key, election_type: record.election_type, jurisdiction: record.jurisdiction }, make());
      map.set(key, entry);
    }
    return entry;
  }

  // The newest dated poll of every institute per parliament, newest first, and the latest
  // election result of the parliament for comparison.
  function latestPollsByParliament(latestValues) {
    const scopes = new Map();
    const observations = observationsFromValues(latestValues, (v) => v.publication_date && (v.row_kind === "poll" || v.row_kind === "election_result"));
    for (const obs of observations) {
      const scope = scopeEntry(scopes, obs, () => ({ byInstitute: new Map(), election: null }));
      if (obs.row_kind === "election_result") {
        if (!scope.election || newerFirst(obs, scope.election) < 0) scope.election = obs;
        continue;
      }
      const institute = obs.institute || "";
      const known = scope.byInstitute.get(institute);
      if (!known || newerFirst(obs, known) < 0) scope.byInstitute.set(institute, obs);
    }
    return parliamentsFrom(scopes).map((scope) => ({
      key: scope.key, election_type: scope.election_type, jurisdiction: scope.jurisdiction,
      polls: [...scope.byInstitute.values()].sort(newerFirst), election: scope.election,
    }));
  }

  // The dated observations of "poll_values.json" per parliament, oldest first.
  function trendScopes(pollValues) {
    const scopes = new Map();
    for (const obs of observationsFromValues(pollValues, (v) => v.publication_date)) {
      const day = Format.dayNumber(obs.publication_date);
      if (day === null) continue;
      obs.day = day;
      scopeEntry(scopes, obs, () => ({ polls: [], elections: [] }))[obs.row_kind === "election_result" ? "elections" : "polls"].push(obs);
    }
    for (const scope of scopes.values()) {
      scope.polls = scope.polls.filter((o) => o.row_kind === "poll");
      const byDay = (a, b) => a.day - b.day || a.observation_id - b.observation_id;
      scope.polls.sort(byDay);
      scope.elections.sort(byDay);
    }
    return parliamentsFrom(scopes);
  }

  // The polling average: for each asked day D, each institute's latest poll published in the
  // 30 days up to D (D itself and the 29 days before) takes part; a party's average is the
  // mean over those polls that have a value for it. `polls` must be sorted by day; `days`
  // ascending. Returns one Map party -> {mean, institutes} per day (empty when no poll counts).
  function pollingAverage(polls, days, windowDays = AVERAGE_WINDOW_DAYS) {
    const latestOf = new Map();
    const result = [];
    let next = 0;
    for (const day of days) {
      while (next < polls.length && polls[next].day <= day) {
        latestOf.set(polls[next].institute || "", polls[next]);
        next += 1;
      }
      const sums = new Map();
      for (const poll of latestOf.values()) {
        if (poll.day <= day - windowDays) continue;
        for (const [party, percent] of poll.values) {
          if (typeof percent !== "number" || party === NOT_A_PARTY) continue;
          const s = sums.get(party);
          if (s) { s.sum += percent; s.institutes += 1; } else sums.set(party, { sum: percent, institutes: 1 });
        }
      }
      const day_result = new Map();
      for (const [party, s] of sums) day_result.set(party, { mean: s.sum / s.institutes, institutes: s.institutes });
      result.push(day_result);
    }
    return result;
  }

  // The named coalitions and AfD combinations of each parliament's latest poll (the newest
  // date, then the highest observation id), majorities first and by seats.
  function coalitionsOfLatestPolls(coalitions) {
    const scopes = new Map();
    for (const row of asArray(coalitions)) {
      if (!row || row.row_kind !== "poll" || !row.publication_date) continue;
      const scope = scopeEntry(scopes, row, () => ({ latest: null, rows: [] }));
      if (!scope.latest || newerFirst(row, scope.latest) < 0) {
        scope.latest = row;
        scope.rows = [row];
      } else if (row.observation_id === scope.latest.observation_id) {
        scope.rows.push(row);
      }
    }
    const bySeats = (a, b) => (b.majority || 0) - (a.majority || 0) || (b.seat_estimate || 0) - (a.seat_estimate || 0) ||
      (b.percent_sum || 0) - (a.percent_sum || 0);
    return parliamentsFrom(scopes).map((scope) => ({
      key: scope.key, election_type: scope.election_type, jurisdiction: scope.jurisdiction,
      poll: scope.latest,
      named: scope.rows.filter((r) => r.coalition_name).sort(bySeats),
      afd: scope.rows.filter((r) => !r.coalition_name).sort(bySeats),
    }));
  }

  // Checks of our own on the observations: impossible field periods, shares that do not add
  // up, empty samples.
  function qualityChecks(observationRecords, latestValues) {
    const polls = asArray(observationRecords).filter((o) => o && o.row_kind === "poll");
    const startAfterEnd = polls.filter((o) => o.fieldwork_start && o.fieldwork_end && o.fieldwork_start > o.fieldwork_end);
    const endAfterPublication = polls.filter((o) => o.fieldwork_end && o.publication_date && o.fieldwork_end > o.publication_date);
    const zeroSample = polls.filter((o) => o.sample_size === 0);
    const sumOutside = [];
    for (const obs of observationsFromValues(latestValues, (v) => v.row_kind === "poll")) {
      let sum = 0, counted = 0;
      for (const [party, percent] of obs.values) {
        if (party === NOT_A_PARTY || typeof percent !== "number") continue;
        sum += percent;
        counted += 1;
      }
      if (counted > 0 && Math.abs(sum - 100) > SUM_TOLERANCE + 1e-9) {
        obs.sum = Math.round(sum * 1000) / 1000;
        sumOutside.push(obs);
      }
    }
    return { startAfterEnd, endAfterPublication, sumOutside, zeroSample };
  }

  function latestCheck(pages) {
    let latest = null;
    for (const p of asArray(pages)) {
      if (p && typeof p.last_checked_at === "string" && (!latest || p.last_checked_at > latest)) latest = p.last_checked_at;
    }
    return latest;
  }

  const api = {
    AVERAGE_WINDOW_DAYS, SUM_TOLERANCE, NOT_A_PARTY, asArray, asObject, scopeKey, observationsFromValues, newerFirst,
    latestPollsByParliament, trendScopes, pollingAverage, coalitionsOfLatestPolls, qualityChecks, latestCheck,
  };
  root.StimmwaageModel = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
