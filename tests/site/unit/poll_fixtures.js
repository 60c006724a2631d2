// Small hand-made polls as the site reads them: value records as in "poll_values.json",
// folded into parliaments by the site's own model.
"use strict";
const Format = require("../../../site/scripts/format.js");
const Model = require("../../../site/scripts/model.js");

let nextId = 1;

// poll(institute, "2024-01-10", {CDU: 30, SPD: 20}, {sample: 1000, jurisdiction: "Bayern"})
function poll(institute, date, shares, { sample = 1000, election_type = "bundestag", jurisdiction = "Deutschland", row_kind = "poll" } = {}) {
  return { observation_id: nextId++, election_type, jurisdiction, row_kind, publication_date: date, institute, sample_size: sample, shares };
}

function valueRecords(polls) {
  return polls.flatMap((p) => Object.entries(p.shares).map(([party, percent]) => ({
    observation_id: p.observation_id, election_type: p.election_type, jurisdiction: p.jurisdiction, page_kind: "test", row_kind: p.row_kind,
    publication_date: p.publication_date, institute: p.institute, client: null, sample_size: p.sample_size, fieldwork_text: null,
    fieldwork_start: null, fieldwork_end: null, method: null, url: null, party, percent,
  })));
}

// The parliaments of the polls, each {election_type, jurisdiction, polls sorted by day}.
function scopes(polls) {
  return Model.trendScopes(valueRecords(polls));
}

const day = (iso) => Format.dayNumber(iso);

module.exports = { poll, valueRecords, scopes, day };
