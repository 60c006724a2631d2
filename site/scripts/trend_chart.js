// The smoothed trend in the trends chart: per party a dashed line and its 90 % band, added to
// the chart's data and options after the average lines and the single polls.
"use strict";
(function (root) {
  const Format = root.StimmwaageFormat;
  const Trend = root.StimmwaageTrend;

  const DAY = 86400;

  // data: the chart's columns (x in seconds; whole days are the average's slots, the others
  // single polls); options: its uPlot options; trends: Map party -> trend.
  function addTrend(options, data, trends, parties) {
    const xs = data[0];
    const drawn = parties.filter((p) => trends.has(p));
    const column = (party, pick) => xs.map((x) => {
      if (x % DAY !== 0) return undefined;
      const at = Trend.trendAt(trends.get(party), x / DAY);
      return at ? Math.round(pick(at) * 100) / 100 : null;
    });
    const shown = (u, v) => (v === null || v === undefined ? Format.DASH : Format.percent(v));
    const first = data.length;
    for (const p of drawn) {
      data.push(column(p, (at) => at.value));
      options.series.push({ label: `${Format.partyLabel(p)} (Trend)`, stroke: Format.partyColor(p), width: 2, dash: [7, 4], spanGaps: false,
        value: shown, points: { show: false } });
    }
    options.bands = options.bands || [];
    drawn.forEach((p, i) => {
      data.push(column(p, (at) => at.high), column(p, (at) => at.low));
      const edge = { stroke: "transparent", width: 0, spanGaps: false, points: { show: false }, value: shown };
      options.series.push({ ...edge, label: `${Format.partyLabel(p)} (Trend, 90 % oben)` }, { ...edge, label: `${Format.partyLabel(p)} (Trend, 90 % unten)` });
      const high = first + drawn.length + 2 * i;
      options.bands.push({ series: [high, high + 1], fill: Format.partyColor(p, 0.14) });
    });
    return drawn.length;
  }

  root.StimmwaageTrendChart = { addTrend };
})(window);
