// The site's analyses on small hand-computed cases: margins of error, house effects, the
// smoothed trend with its band and institute accuracy against official results.
"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const Format = require("../../../site/scripts/format.js");
const Model = require("../../../site/scripts/model.js");
const Margins = require("../../../site/scripts/margins.js");
const HouseEffects = require("../../../site/scripts/house_effects.js");
const Trend = require("../../../site/scripts/trend.js");
const Accuracy = require("../../../site/scripts/accuracy.js");
const Csv = require("../../../site/scripts/csv_download.js");
const { poll, valueRecords, scopes, day } = require("./poll_fixtures.js");

const near = (actual, expected, tolerance, what) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not within ${tolerance} of ${expected}`);

describe("margin of error", () => {
  it("is ±1.96·√(p(100−p)/n) and absent without a sample size", () => {
    const cases = [
      [50, 1000, 3.0990, "3,1"],
      [30, 2000, 2.0084, "2,0"],
      [15, 1000, 2.2131, "2,2"],
      [0, 1000, 0, "0,0"],
      [50, null, null],
      [50, 0, null],
      [null, 1000, null],
      [101, 1000, null],
    ];
    for (const [p, n, expected, shown] of cases) {
      const m = Margins.margin(p, n);
      if (expected === null) assert.equal(m, null, `p=${p}, n=${n}`);
      else {
        near(m, expected, 1e-4, `p=${p}, n=${n}`);
        assert.equal(Format.decimal(m, 1), shown);
      }
    }
  });

  it("marks a change between two polls as within or beyond the combined margin", () => {
    // 30 → 33 with 1,000 each: 1.96·√(2.1 + 2.211) = 4.07, a change of 3 is noise;
    // 30 → 35: 1.96·√(2.1 + 2.275) = 4.10, a change of 5 is not.
    const within = Margins.changeAgainstMargin({ percent: 30, sample_size: 1000 }, { percent: 33, sample_size: 1000 });
    near(within.margin, 4.0695, 1e-3, "combined margin");
    assert.equal(within.beyond, false);
    const beyond = Margins.changeAgainstMargin({ percent: 30, sample_size: 1000 }, { percent: 35, sample_size: 1000 });
    near(beyond.margin, 4.0997, 1e-3, "combined margin");
    assert.equal(beyond.beyond, true);
    assert.equal(Margins.changeAgainstMargin({ percent: 30, sample_size: null }, { percent: 35, sample_size: 1000 }), null);
  });

  it("says so in the hover text of a poll without a sample size, and compares with the institute's previous poll", () => {
    const polls = [
      poll("Forsa", "2025-01-01", { SPD: 15, AfD: 20 }, { sample: 1000 }),
      poll("Forsa", "2025-01-01", { SPD: 99 }, { sample: 1000, jurisdiction: "Bayern" }),
      poll("INSA", "2025-01-05", { SPD: 10 }, { sample: 2000 }),
      poll("Forsa", "2025-01-10", { SPD: 21, AfD: 19 }, { sample: 1000 }),
      poll("GMS", "2025-01-11", { SPD: 14 }, { sample: null }),
    ];
    const observations = Model.observationsFromValues(valueRecords(polls));
    const previous = Margins.previousPolls(observations);
    const [older, , , newest, unsized] = observations;
    assert.equal(previous.get(newest.observation_id), older, "the same institute in the same parliament");
    assert.equal(previous.has(older.observation_id), false);

    const spd = Margins.shareText(newest, "SPD", previous.get(newest.observation_id)).split("\n");
    // 21 % of 1,000: ±1.96·√(21·79/1000) = ±2.5; 15 → 21 against ±1.96·√(1.275 + 1.659) = ±3.4.
    assert.equal(spd[0], "SPD 21,0 % ± 2,5 Punkte (95-%-Intervall bei 1.000 Befragten)");
    assert.equal(spd[1], "Seit der vorigen Umfrage vom 01.01.2025 (15,0 %): +6,0, jenseits der gemeinsamen Fehlermarge von ± 3,4 Punkten");
    assert.match(Margins.shareText(newest, "AfD", older), /: -1,0, innerhalb der gemeinsamen Fehlermarge/);
    assert.equal(Margins.shareText(unsized, "SPD", null), "SPD 14,0 %: ohne Befragtenzahl, daher keine Fehlermarge");
    assert.equal(Margins.shareText(newest, "FDP", older), null, "no share, no text");
  });
});

describe("house effects", () => {
  // Day 0: A 30, B 26, C 28. Without A the average is (26 + 28) / 2 = 27, so A is +3; B is
  // 26 − 29 = −3; C is 28 − 28 = 0. Day 10: A 32, B 28, C's poll of day 0 still counts:
  // A is 32 − (28 + 28) / 2 = +4, B is 28 − (32 + 28) / 2 = −2. Only A lists FDP.
  const recent = [
    poll("A", "2024-06-01", { CDU: 30, FDP: 5 }),
    poll("B", "2024-06-01", { CDU: 26 }),
    poll("C", "2024-06-01", { CDU: 28 }),
    poll("A", "2024-06-11", { CDU: 32 }),
    poll("B", "2024-06-11", { CDU: 28 }),
  ];
  // More than a year earlier: B 40, then A 44 five days later (+4 against B alone).
  const old = [poll("B", "2023-04-20", { CDU: 40 }), poll("A", "2023-04-25", { CDU: 44 })];
  const effectsOf = (polls, windowDays) => {
    const [scope] = scopes(polls);
    return Object.fromEntries(HouseEffects.houseEffects(scope.polls, windowDays).institutes.map((r) => [r.institute, r]));
  };

  it("compares each poll with the same day's average of the other institutes", () => {
    const rows = effectsOf([...old, ...recent], 365);
    assert.deepEqual(rows.A.effects.get("CDU"), { mean: 3.5, polls: 2 });
    assert.deepEqual(rows.B.effects.get("CDU"), { mean: -2.5, polls: 2 });
    assert.deepEqual(rows.C.effects.get("CDU"), { mean: 0, polls: 1 });
    assert.equal(rows.A.effects.has("FDP"), false, "no other institute lists FDP");
    assert.equal(rows.A.polls, 2);
  });

  it("takes older polls in with a longer window", () => {
    const rows = effectsOf([...old, ...recent], null);
    near(rows.A.effects.get("CDU").mean, (4 + 3 + 4) / 3, 1e-12, "A over all polls");
    assert.equal(rows.A.effects.get("CDU").polls, 3);
    // B's old poll had no other institute within 30 days: it counts as a poll but compares nothing.
    assert.equal(rows.B.polls, 3);
    assert.equal(rows.B.compared, 2);
    assert.deepEqual(rows.B.effects.get("CDU"), { mean: -2.5, polls: 2 });
  });

  it("has nothing to compare for an institute that polls alone", () => {
    const rows = effectsOf([poll("A", "2024-01-01", { CDU: 30 }), poll("A", "2024-02-01", { CDU: 31 })], 365);
    assert.equal(rows.A.compared, 0);
    assert.equal(rows.A.effects.size, 0);
  });
});

describe("trend with its 90 % band", () => {
  const series = (values, { step = 7, sample = 1000 } = {}) => {
    const start = day("2024-01-01");
    return scopes(values.map((v, i) => poll(i % 2 ? "A" : "B", Format.isoFromDay(start + i * step), { SPD: v }, { sample })))[0].polls;
  };

  it("is the poll itself with ±1.645 sampling deviations for a single poll", () => {
    const trend = Trend.partyTrend(series([50]), "SPD");
    const at = Trend.trendAt(trend, trend.firstDay);
    near(at.value, 50, 1e-9, "value");
    // √(50·50/1000) = 1.581, times 1.645 = 2.60
    near(at.high - at.value, 2.601, 1e-3, "half band");
  });

  it("weights polls of one day by their sample sizes", () => {
    const polls = scopes([poll("A", "2024-03-01", { SPD: 20 }, { sample: 3000 }), poll("B", "2024-03-01", { SPD: 30 }, { sample: 1000 })])[0].polls;
    near(Trend.trendAt(Trend.partyTrend(polls, "SPD"), day("2024-03-01")).value, 22.5, 1e-4, "(3·20 + 1·30) / 4");
  });

  it("stays on a constant series and narrows as polls accumulate", () => {
    const polls = series(Array(30).fill(25));
    const trend = Trend.partyTrend(polls, "SPD");
    for (let d = trend.firstDay; d <= trend.lastDay; d += 1) near(Trend.trendAt(trend, d).value, 25, 1e-9, `day ${d}`);
    const single = 1.645 * Math.sqrt((25 * 75) / 1000);
    const middle = Trend.trendAt(trend, trend.firstDay + 100);
    assert.ok(middle.high - middle.value < single / 2, `band ${middle.high - middle.value} against ${single} for one poll`);
    assert.equal(Trend.trendAt(trend, trend.lastDay + 1), null, "nothing after the last poll");
  });

  it("follows a step from 20 to 30 % and holds both levels", () => {
    const polls = series([...Array(25).fill(20), ...Array(25).fill(30)], { step: 10 });
    const trend = Trend.partyTrend(polls, "SPD");
    const stepDay = trend.firstDay + 245;
    for (const offset of [0, 60, 120]) near(Trend.trendAt(trend, trend.firstDay + offset).value, 20, 0.6, `day ${offset}`);
    for (const offset of [0, 60, 120]) near(Trend.trendAt(trend, trend.lastDay - offset).value, 30, 0.6, `day ${offset} before the end`);
    const crossing = [...Array(trend.lastDay - trend.firstDay + 1).keys()].find((i) => trend.level[i] >= 25) + trend.firstDay;
    near(crossing, stepDay, 20, "where the trend crosses 25 %");
    const start = Trend.trendAt(trend, trend.firstDay + 60), end = Trend.trendAt(trend, trend.lastDay - 60);
    assert.ok(start.low < 20 && start.high > 20 && end.low < 30 && end.high > 30, "the bands hold the true levels");
  });

  it("runs on for 30 days after a party's last poll while the parliament is still polled", () => {
    const polls = scopes([poll("A", "2024-01-01", { SPD: 20, FW: 3 }), poll("A", "2024-01-11", { SPD: 21, FW: 3 }),
      poll("A", "2024-01-21", { SPD: 22 }), poll("A", "2024-06-01", { SPD: 23 })])[0].polls;
    const fw = Trend.partyTrend(polls, "FW");
    assert.equal(fw.lastDay, day("2024-01-11") + 30);
    near(Trend.trendAt(fw, fw.lastDay).value, 3, 1e-9, "a constant party stays where it was");
    assert.equal(Trend.partyTrend(polls, "SPD").lastDay, day("2024-06-01"));
  });

  it("lets a poll without a sample size count with the parliament's median sample", () => {
    const polls = scopes([
      poll("A", "2024-03-01", { SPD: 20 }, { sample: 3000 }), poll("B", "2024-03-01", { SPD: 30 }, { sample: null }),
      poll("C", "2024-01-01", { CDU: 30 }, { sample: 3000 }), poll("C", "2024-01-02", { CDU: 30 }, { sample: 500 }),
    ])[0].polls;
    assert.equal(Trend.medianSample(polls), 3000);
    near(Trend.trendAt(Trend.trends(polls, ["SPD"]).get("SPD"), day("2024-03-01")).value, 25, 1e-4, "both count as 3,000");
  });
});

describe("institute accuracy", () => {
  const official = (election_type, jurisdiction, publication_date, shares, date_precision = "day") =>
    Object.entries(shares).map(([party, percent]) => ({ election_type, jurisdiction, year: Number(publication_date.slice(0, 4)),
      year_label: publication_date.slice(0, 4), publication_date, date_precision, party, party_original: party, percent, seats: null }));
  const bavaria = { election_type: "landtag", jurisdiction: "Bayern" };
  const thuringia = { election_type: "landtag", jurisdiction: "Thueringen" };
  const results = [
    ...official("landtag", "Bayern", "2023-10-08", { CSU: 37, "Freie Wähler": 15.8, AfD: 14.6, GRUENE: 14.4, SPD: 8.4, SONSTIGE: 3.5 }),
    ...official("landtag", "Thüringen", "2024-09-01", { AfD: 32.8, CDU: 23.6, BSW: 15.8, LINKE: 13.1 }),
    ...official("landtag", "Bayern", "2018-01-01", { CSU: 37.2 }, "year"),
  ];
  const polls = [
    // GMS and INSA both miss by 1, 0.2, 0.4, 0.6, 0.6: 2.8 / 5 = 0.56; Sonstige is not compared.
    poll("GMS", "2023-09-20", { CSU: 45, FW: 10 }, bavaria),
    poll("GMS", "2023-09-28", { CSU: 36, FW: 16, AfD: 15, GRUENE: 15, SPD: 9, SONSTIGE: 9 }, bavaria),
    poll("INSA", "2023-10-01", { CSU: 36, FW: 16, AfD: 15, GRUENE: 15, SPD: 9 }, bavaria),
    // No FW in the poll, BSW not in the result: 0 + 0.6 + 0.4 + 0.4 over four parties = 0.35.
    poll("Forschungsgruppe Wahlen", "2023-10-05", { CSU: 37, AfD: 14, GRUENE: 14, SPD: 8, BSW: 3 }, bavaria),
    poll("Infratest dimap", "2023-09-07", { CSU: 30 }, bavaria),
    poll("Exit", "2023-10-08", { CSU: 37 }, bavaria),
    poll("GMS", "2018-09-01", { CSU: 35 }, bavaria),
    // Thüringen: INSA misses AfD by 2.2 and CDU by 0.4: 1.3; GMS by 1.8, 0.6, 0.8, 0.1: 0.825.
    poll("INSA", "2024-08-25", { AfD: 30.6, CDU: 24 }, thuringia),
    poll("GMS", "2024-08-30", { AfD: 31, CDU: 23, BSW: 15, LINKE: 13 }, thuringia),
  ];
  const report = Accuracy.instituteAccuracy(results, scopes(polls));

  it("takes each institute's last poll of the 30 days before election day", () => {
    const bay = report.elections.find((e) => e.place === "Bayern");
    const names = bay.institutes.map((r) => r.institute);
    assert.deepEqual(names, ["Forschungsgruppe Wahlen", "GMS", "INSA"], "not the poll 31 days before, not the one on election day");
    assert.equal(bay.institutes[1].poll.publication_date, "2023-09-28");
  });

  it("ranks by mean absolute error over the parties both list, ties sharing a rank", () => {
    const bay = report.elections.find((e) => e.place === "Bayern").institutes;
    assert.deepEqual(bay.map((r) => [r.institute, r.rank, r.parties]), [["Forschungsgruppe Wahlen", 1, 4], ["GMS", 2, 5], ["INSA", 2, 5]]);
    near(bay[0].mae, 0.35, 1e-9, "FGW");
    near(bay[1].mae, 0.56, 1e-9, "GMS");
    near(bay[2].mae, 0.56, 1e-9, "INSA");
    assert.equal(bay[1].largest.party, "CSU");
    near(bay[1].largest.miss, -1, 1e-9, "GMS's largest miss");
  });

  it("matches the states the polls write in ASCII and ranks over all elections with their counts", () => {
    const thu = report.elections.find((e) => e.place === "Thüringen");
    assert.ok(thu, "Thueringen's polls meet Thüringen's result");
    assert.deepEqual(thu.institutes.map((r) => [r.institute, r.rank]), [["GMS", 1], ["INSA", 2]]);
    assert.deepEqual(thu.institutes[1].largest.party, "AfD");
    assert.equal(report.elections[0].place, "Thüringen", "newest election first");
    // GMS (0.56 + 0.825) / 2 = 0.6925 over two elections; INSA (0.56 + 1.3) / 2 = 0.93.
    const overall = report.overall.map((r) => [r.institute, r.rank, r.elections, Math.round(r.mae * 10000) / 10000]);
    assert.deepEqual(overall, [["Forschungsgruppe Wahlen", 1, 1, 0.35], ["GMS", 2, 2, 0.6925], ["INSA", 3, 2, 0.93]]);
    assert.equal(report.undated, 1, "the election of 2018, known only by its year, with a poll of that year");
  });
});

describe("CSV of a computed table", () => {
  it("quotes what needs quoting and keeps a spreadsheet from reading a name as a formula", () => {
    const text = Csv.csvText(["institute", "party", "house_effect"], [
      ["Forsa", "CDU/CSU", -1.5],
      ['Institut "Nord", GmbH', "SPD", 0],
      ["Zwei\nZeilen", "AfD", null],
      ["=HYPERLINK(1)", "-X", Infinity],
    ]);
    assert.equal(text, 'institute,party,house_effect\nForsa,CDU/CSU,-1.5\n"Institut ""Nord"", GmbH",SPD,0\n"Zwei\nZeilen",AfD,\n\'=HYPERLINK(1),\'-X,\n');
  });
});
