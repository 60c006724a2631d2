// House effects: how far an institute's polls lie, party by party, from what the other
// institutes measured at the same time. For each poll of the institute in the window, the
// polling average of its publication day is computed without that institute; the house
// effect of a party is the mean of (poll share − that average) over the institute's polls
// that have both, with the number of polls behind it.
"use strict";
(function (root) {
  const Format = root.StimmwaageFormat || (typeof require !== "undefined" ? require("./format.js") : null);
  const Model = root.StimmwaageModel || (typeof require !== "undefined" ? require("./model.js") : null);

  const WINDOWS = [
    { value: "365", days: 365, label: "12 Monate" },
    { value: "1461", days: 1461, label: "4 Jahre" },
    { value: "all", days: null, label: "Gesamter Zeitraum" },
  ];
  const MIN_POLLS = 5;

  // polls: the polls of one parliament sorted by day (as the model's trend scopes hold them).
  // windowDays: the window's length in days up to the newest poll (its day and the days
  // before), or null for all polls. Returns {firstDay, lastDay, institutes: [{institute,
  // polls, compared, effects: Map party -> {mean, polls}}]}, institutes by name.
  function houseEffects(polls, windowDays) {
    if (!polls.length) return { firstDay: null, lastDay: null, institutes: [] };
    const lastDay = polls[polls.length - 1].day;
    const firstDay = windowDays === null ? polls[0].day : lastDay - windowDays + 1;
    const byInstitute = new Map();
    for (const poll of polls) {
      if (!poll.institute || poll.day < firstDay) continue;
      if (!byInstitute.has(poll.institute)) byInstitute.set(poll.institute, []);
      byInstitute.get(poll.institute).push(poll);
    }
    const institutes = [];
    for (const [institute, own] of byInstitute) {
      const others = polls.filter((p) => (p.institute || "") !== institute);
      const averages = Model.pollingAverage(others, own.map((p) => p.day));
      const sums = new Map();
      let compared = 0;
      own.forEach((poll, i) => {
        let used = false;
        for (const [party, percent] of poll.values) {
          const average = averages[i].get(party);
          if (!Format.isNumber(percent) || !average) continue;
          const s = sums.get(party) || { sum: 0, polls: 0 };
          s.sum += percent - average.mean;
          s.polls += 1;
          sums.set(party, s);
          used = true;
        }
        if (used) compared += 1;
      });
      const effects = new Map();
      for (const [party, s] of sums) effects.set(party, { mean: s.sum / s.polls, polls: s.polls });
      institutes.push({ institute, polls: own.length, compared, effects });
    }
    institutes.sort((a, b) => a.institute.localeCompare(b.institute, "de"));
    return { firstDay, lastDay, institutes };
  }

  const api = { WINDOWS, MIN_POLLS, houseEffects };
  root.StimmwaageHouseEffects = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
