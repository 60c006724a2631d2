// Margins of error of poll shares: the 95 % interval of a share p (in %) from a sample of n
// respondents is ±1.96·√(p(100−p)/n); a change between two polls of one institute is beyond
// noise when it exceeds the combined margin ±1.96·√(p₁(100−p₁)/n₁ + p₂(100−p₂)/n₂).
// Polls without a sample size get no margin: nothing is invented for them.
"use strict";
(function (root) {
  const Format = root.StimmwaageFormat || (typeof require !== "undefined" ? require("./format.js") : null);
  const Model = root.StimmwaageModel || (typeof require !== "undefined" ? require("./model.js") : null);

  const Z95 = 1.96;

  function hasSample(n) {
    return Format.isNumber(n) && n > 0;
  }

  function samplingVariance(percent, n) {
    return (percent * (100 - percent)) / n;
  }

  function isShare(percent) {
    return Format.isNumber(percent) && percent >= 0 && percent <= 100;
  }

  // The half-width of the 95 % interval in points, or null without a usable share or sample.
  function margin(percent, n) {
    if (!isShare(percent) || !hasSample(n)) return null;
    return Z95 * Math.sqrt(samplingVariance(percent, n));
  }

  // {change, margin, beyond} for a party from the older poll `before` to `after` (each
  // {percent, sample_size}); null when either poll lacks the share or the sample size.
  function changeAgainstMargin(before, after) {
    if (!isShare(before.percent) || !isShare(after.percent) || !hasSample(before.sample_size) || !hasSample(after.sample_size)) return null;
    const change = after.percent - before.percent;
    const combined = Z95 * Math.sqrt(samplingVariance(before.percent, before.sample_size) + samplingVariance(after.percent, after.sample_size));
    return { change, margin: combined, beyond: Math.abs(change) > combined + 1e-9 };
  }

  // For each dated poll (observations as folded by the model), the same institute's previous
  // poll in the same parliament: a Map observation id -> observation.
  function previousPolls(observations) {
    const series = new Map();
    for (const obs of observations) {
      if (obs.row_kind !== "poll" || !obs.publication_date || !obs.institute) continue;
      const key = `${Model.scopeKey(obs)}|${obs.institute}`;
      if (!series.has(key)) series.set(key, []);
      series.get(key).push(obs);
    }
    const previous = new Map();
    for (const list of series.values()) {
      list.sort(Model.newerFirst);
      for (let i = 0; i + 1 < list.length; i += 1) previous.set(list[i].observation_id, list[i + 1]);
    }
    return previous;
  }

  // "2,5 Punkte"; after "von" the dative "2,5 Punkten".
  function points(value, dative = false) {
    return `${Format.decimal(value, 1)} ${dative ? "Punkten" : "Punkte"}`;
  }

  function signed(value, digits = 1) {
    if (!Format.isNumber(value)) return Format.DASH;
    const rounded = Number(value.toFixed(digits));
    return (rounded > 0 ? "+" : "") + Format.decimal(rounded === 0 ? 0 : value, digits);
  }

  // The hover text of one share of a poll, with the change since the institute's previous poll.
  function shareText(poll, party, previous) {
    const percent = poll.values.get(party);
    if (!Format.isNumber(percent)) return null;
    const lines = [];
    const own = margin(percent, poll.sample_size);
    lines.push(own === null
      ? `${Format.partyLabel(party)} ${Format.percent(percent)}: ohne Befragtenzahl, daher keine Fehlermarge`
      : `${Format.partyLabel(party)} ${Format.percent(percent)} ± ${points(own)} (95-%-Intervall bei ${Format.integer(poll.sample_size)} Befragten)`);
    const before = previous && previous.values.get(party);
    if (previous && Format.isNumber(before)) {
      const head = `Seit der vorigen Umfrage vom ${Format.date(previous.publication_date)} (${Format.percent(before)}): ${signed(percent - before)}`;
      const change = changeAgainstMargin({ percent: before, sample_size: previous.sample_size }, { percent, sample_size: poll.sample_size });
      lines.push(change === null
        ? `${head}, ohne Befragtenzahl nicht gegen die Fehlermarge prüfbar`
        : `${head}, ${change.beyond ? "jenseits" : "innerhalb"} der gemeinsamen Fehlermarge von ± ${points(change.margin, true)}`);
    }
    return lines.join("\n");
  }

  const api = { Z95, margin, changeAgainstMargin, previousPolls, shareText, signed };
  root.StimmwaageMargins = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
