// Institute accuracy against official results: for each election whose day is known, each
// institute's last poll published in the 30 days before election day, its mean absolute
// error over the parties that poll and result both list, and its largest miss; institutes
// ranked per election and over all elections by their mean error.
"use strict";
(function (root) {
  const Format = root.StimmwaageFormat || (typeof require !== "undefined" ? require("./format.js") : null);
  const Model = root.StimmwaageModel || (typeof require !== "undefined" ? require("./model.js") : null);

  const WINDOW_DAYS = 30;
  // "Sonstige" holds different parties in a poll and in a result; it is no party to compare.
  const NOT_COMPARED = new Set(["SONSTIGE", "NICHTWAEHLER_UNENTSCHLOSSEN"]);
  // Official labels (in lower case) whose poll code differs.
  const OFFICIAL_CODES = {
    "freie wähler": "FW", "bvb/freie wähler": "FW", "ödp": "OEDP", "die partei": "PARTEI", tierschutzpartei: "TIERSCHUTZ",
    volt: "VOLT", piraten: "PIRATEN", familie: "FAMILIE", familienpartei: "FAMILIE",
  };
  const TIE = 1e-9;

  // The poll code of an official party label ("GRUENE" and "Grüne" alike).
  function partyCode(label) {
    const text = String(label);
    const lower = text.toLowerCase();
    if (lower.includes("grüne") || lower.includes("gruene")) return "GRUENE";
    if (lower === "linke" || lower === "die linke") return "LINKE";
    return OFFICIAL_CODES[lower] || text;
  }

  // Official result rows grouped into elections: one per parliament and year, the parties
  // with their shares, the day from whichever row knows it. The parliament is keyed as the
  // polls are (the two states that the polls write in ASCII are matched by their display name).
  function officialElections(rows) {
    const elections = new Map();
    for (const r of Model.asArray(rows)) {
      if (!r || typeof r !== "object" || !Format.isNumber(r.percent)) continue;
      const place = Format.jurisdiction(r.jurisdiction);
      const key = `${r.election_type}|${place}|${r.year ?? r.publication_date}`;
      let e = elections.get(key);
      if (!e) {
        e = { election_type: r.election_type, place, year: r.year, year_label: r.year_label, day: null, results: new Map() };
        elections.set(key, e);
      }
      if (r.source_detail !== true && r.year_label) e.year_label = r.year_label;
      if (r.date_precision === "day" && e.day === null) {
        e.day = Format.dayNumber(r.publication_date);
        e.publication_date = r.publication_date;
      }
      const code = partyCode(r.party);
      // An overview figure wins over a detail page's figure of the same party.
      if (!e.results.has(code) || r.source_detail !== true) e.results.set(code, r.percent);
    }
    return [...elections.values()];
  }

  // A poll against a result: {mae, parties, largest: {party, poll, result, miss}} over the
  // parties both list, or null when they share none.
  function compare(pollValues, results) {
    let sum = 0, count = 0, largest = null;
    for (const [party, percent] of pollValues) {
      if (NOT_COMPARED.has(party) || !Format.isNumber(percent) || !results.has(party)) continue;
      const result = results.get(party);
      const miss = percent - result;
      sum += Math.abs(miss);
      count += 1;
      if (!largest || Math.abs(miss) > Math.abs(largest.miss) + TIE ||
          (Math.abs(Math.abs(miss) - Math.abs(largest.miss)) <= TIE && Format.compareParties(party, largest.party) < 0)) {
        largest = { party, poll: percent, result, miss };
      }
    }
    return count ? { mae: sum / count, parties: count, largest } : null;
  }

  // Ranks 1, 2, 2, 4 … for rows sorted by `value`; equal values share a rank.
  function rank(rows, value) {
    rows.sort((a, b) => value(a) - value(b) || a.institute.localeCompare(b.institute, "de"));
    rows.forEach((row, i) => {
      row.rank = i > 0 && Math.abs(value(row) - value(rows[i - 1])) <= TIE ? rows[i - 1].rank : i + 1;
    });
    return rows;
  }

  // scopes: the model's trend scopes (polls per parliament, sorted by day). Returns
  // {elections: [{election_type, place, year, year_label, publication_date, day, institutes: [{institute,
  // poll, mae, parties, largest, rank}]}] newest first, overall: [{institute, mae, elections, rank}],
  // undated: the number of elections known only by their year in which the parliament was polled}.
  function instituteAccuracy(officialRows, scopes) {
    const pollsOf = new Map();
    for (const s of scopes) pollsOf.set(`${s.election_type}|${Format.jurisdiction(s.jurisdiction)}`, s.polls);
    const all = officialElections(officialRows);
    const elections = [];
    const totals = new Map();
    for (const e of all) {
      if (e.day === null) continue;
      const polls = pollsOf.get(`${e.election_type}|${e.place}`) || [];
      const lastOf = new Map();
      for (const poll of polls) {
        if (!poll.institute || poll.day >= e.day || poll.day < e.day - WINDOW_DAYS) continue;
        const known = lastOf.get(poll.institute);
        if (!known || poll.day > known.day || (poll.day === known.day && poll.observation_id > known.observation_id)) lastOf.set(poll.institute, poll);
      }
      const institutes = [];
      for (const [institute, poll] of lastOf) {
        const c = compare(poll.values, e.results);
        if (c) institutes.push({ institute, poll, ...c });
      }
      if (!institutes.length) continue;
      rank(institutes, (r) => r.mae);
      elections.push({ election_type: e.election_type, place: e.place, year: e.year, year_label: e.year_label, publication_date: e.publication_date, day: e.day, institutes });
      for (const r of institutes) {
        const t = totals.get(r.institute) || { institute: r.institute, sum: 0, elections: 0 };
        t.sum += r.mae;
        t.elections += 1;
        totals.set(r.institute, t);
      }
    }
    elections.sort((a, b) => b.day - a.day || a.place.localeCompare(b.place, "de"));
    const overall = rank([...totals.values()].map((t) => ({ institute: t.institute, mae: t.sum / t.elections, elections: t.elections })), (r) => r.mae);
    const polledIn = (e) => (pollsOf.get(`${e.election_type}|${e.place}`) || []).some((p) => String(p.publication_date).startsWith(String(e.year)));
    const undated = all.filter((e) => e.day === null && polledIn(e)).length;
    return { elections, overall, undated };
  }

  const api = { WINDOW_DAYS, officialElections, compare, instituteAccuracy };
  root.StimmwaageAccuracy = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
