// One chart per parliament over time: the single polls as dots, the polling average as lines.
"use strict";
(function (root) {
  const { append, el, clear } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;
  const Trend = root.StimmwaageTrend;
  const Margins = root.StimmwaageMargins;

  // Above these sizes the chart draws a thinned selection (the table below stays exact).
  const MAX_POLL_POINTS = 4000;
  const MAX_AVERAGE_POINTS = 1500;
  const RANGES = [
    { value: "365", label: "1 Jahr" },
    { value: "1461", label: "4 Jahre" },
    { value: "all", label: "Gesamter Zeitraum" },
  ];

  function stride(count, max) {
    return Math.max(1, Math.ceil(count / max));
  }

  // The x values: the average's days plus one slot per drawn poll; several polls on one day
  // are spread over that day by seconds so that each keeps its own dot.
  function chartData(polls, firstDay, lastDay, parties) {
    const pollStep = stride(polls.length, MAX_POLL_POINTS);
    const dayStep = stride(lastDay - firstDay + 1, MAX_AVERAGE_POINTS);
    const days = [];
    for (let d = firstDay; d <= lastDay; d += dayStep) days.push(d);
    if (days[days.length - 1] !== lastDay) days.push(lastDay);
    const averages = Model.pollingAverage(polls, days);

    const slots = days.map((d, i) => ({ x: d * 86400, average: averages[i], poll: null }));
    const perDay = new Map();
    for (let i = 0; i < polls.length; i += 1) {
      const poll = polls[i];
      if (poll.day < firstDay || poll.day > lastDay || (i % pollStep !== 0 && i !== polls.length - 1)) continue;
      const n = (perDay.get(poll.day) || 0) + 1;
      perDay.set(poll.day, n);
      slots.push({ x: poll.day * 86400 + n * 600, average: null, poll });
    }
    slots.sort((a, b) => a.x - b.x);
    const data = [slots.map((s) => s.x)];
    // Poll slots leave the average undefined, which the chart steps over; days without any
    // poll in the window are null and break the line.
    for (const party of parties) {
      data.push(slots.map((s) => {
        if (!s.average) return undefined;
        return s.average.has(party) ? Math.round(s.average.get(party).mean * 10) / 10 : null;
      }));
    }
    for (const party of parties) {
      data.push(slots.map((s) => {
        const v = s.poll ? s.poll.values.get(party) : null;
        return typeof v === "number" ? v : null;
      }));
    }
    return { data, slots, thinned: pollStep > 1 || dayStep > 1 };
  }

  const MONTH = new Intl.DateTimeFormat("de-DE", { month: "short", timeZone: "UTC" });
  const DAY_MONTH = new Intl.DateTimeFormat("de-DE", { day: "2-digit", month: "2-digit", timeZone: "UTC" });

  // German tick labels at the precision of the tick spacing. The year stands under the first
  // tick and under every tick where it changes, so that an axis across New Year says which
  // year each day or month belongs to.
  function axisDates(u, splits, axis, space, increment) {
    let lastYear = null;
    return splits.map((v) => {
      const d = new Date(v * 1000);
      const year = d.getUTCFullYear();
      if (increment >= 360 * 86400) return String(year);
      const label = increment >= 28 * 86400 ? MONTH.format(d) : DAY_MONTH.format(d);
      const withYear = year !== lastYear;
      lastYear = year;
      return withYear ? `${label}\n${year}` : label;
    });
  }

  function chartHeight(width) {
    return Math.max(260, Math.min(460, Math.round(width * 0.55)));
  }

  function chartOptions(parties, width, showPolls) {
    const series = [{ label: "Datum", value: (u, v) => (v === null ? Format.DASH : Format.date(Format.isoFromDay(Math.floor(v / 86400)))) }];
    for (const p of parties) {
      series.push({ label: `${Format.partyLabel(p)} (Ø)`, stroke: Format.partyColor(p), width: 3, spanGaps: false,
        value: (u, v) => (v === null || v === undefined ? Format.DASH : Format.percent(v)), points: { show: false } });
    }
    // The dots keep their party's colour: a faint fill with a full-colour rim, so that the
    // CDU/CSU's black stays black and is not mistaken for the grey of "Sonstige".
    for (const p of parties) {
      const fill = Format.partyColor(p, 0.3);
      const rim = Format.partyColor(p, 0.85);
      series.push({ label: Format.partyLabel(p), stroke: rim, fill, width: 0, paths: () => null,
        show: showPolls, value: (u, v) => (v === null || v === undefined ? Format.DASH : Format.percent(v)),
        points: { show: true, size: 6, stroke: rim, fill, width: 1 } });
    }
    return {
      width, height: chartHeight(width),
      series,
      scales: { x: { time: true }, y: { range: (u, min, max) => [0, Math.max(10, Math.ceil((max || 0) / 5) * 5 + 5)] } },
      axes: [{ values: axisDates, space: 80, size: 56 }, { values: (u, vals) => vals.map((v) => `${v} %`), size: 48 }],
      legend: { show: false },
      cursor: { points: { show: false }, y: false },
    };
  }

  // What the chart shows under the pointer: the day's average of every party, the trend with
  // its 90 % band when it is on, and, on a poll's dot, that poll's values with their margins
  // of error.
  function hoverText(slots, idx, parties, trends) {
    if (idx === null || idx === undefined || !slots[idx]) return null;
    let at = idx;
    for (let step = 0; step < slots.length && !slots[at].average; step += 1) {
      const before = idx - step, after = idx + step;
      if (before >= 0 && slots[before].average) { at = before; break; }
      if (after < slots.length && slots[after].average) { at = after; break; }
    }
    const day = Math.floor(slots[idx].x / 86400);
    const lines = [];
    const average = slots[at].average;
    if (average) {
      const parts = parties.filter((p) => average.has(p)).map((p) => `${Format.partyLabel(p)} ${Format.percent(average.get(p).mean)}`);
      lines.push({ head: `Durchschnitt am ${Format.date(Format.isoFromDay(Math.floor(slots[at].x / 86400)))}`, text: parts.join(" · ") || "keine Umfrage in den 30 Tagen" });
    }
    if (trends) {
      const trendDay = Math.floor(slots[at].x / 86400);
      const parts = parties.map((p) => [p, Trend.trendAt(trends.get(p), trendDay)]).filter(([, t]) => t)
        .map(([p, t]) => `${Format.partyLabel(p)} ${Format.percent(t.value)} (${Format.decimal(t.low, 1)}–${Format.decimal(t.high, 1)})`);
      if (parts.length) lines.push({ head: `Trend am ${Format.date(Format.isoFromDay(trendDay))} (90-%-Band)`, text: parts.join(" · ") });
    }
    const poll = slots[idx].poll;
    if (poll) {
      const parts = parties.filter((p) => typeof poll.values.get(p) === "number").map((p) => {
        const margin = Margins.margin(poll.values.get(p), poll.sample_size);
        return `${Format.partyLabel(p)} ${Format.percent(poll.values.get(p))}${margin === null ? "" : ` ± ${Format.decimal(margin, 1)}`}`;
      });
      const sample = Margins.margin(50, poll.sample_size) === null ? ", ohne Befragtenzahl, daher keine Fehlermarge" : `, ${Format.integer(poll.sample_size)} Befragte (± 95-%-Fehlermarge)`;
      lines.push({ head: `${Format.text(poll.institute)}, ${Format.date(poll.publication_date)}${sample}`, text: parts.join(" · ") });
    }
    return { day, lines };
  }

  function legend(parties) {
    return el("ul", { className: "chart-legend", "aria-label": "Legende" },
      parties.map((p) => el("li", null, el("span", { className: "legend-line", style: `background:${Format.partyColor(p)}` }), Format.partyLabel(p))),
      el("li", { className: "muted" }, "Linie: Durchschnitt · gestrichelt: Trend mit 90-%-Band · Punkte: einzelne Umfragen"));
  }

  // The average of a day and, when trends are given, each party's trend with its 90 % band.
  function averageTable(polls, day, parties, trends) {
    const [average] = Model.pollingAverage(polls, [day]);
    const trendOf = (p) => (trends ? Trend.trendAt(trends.get(p), day) : null);
    const rows = parties.filter((p) => average.has(p) || trendOf(p)).map((p) => ({ party: p, ...average.get(p), trend: trendOf(p) }));
    const trendCells = (r) => (trends ? [el("td", { className: "num" }, r.trend ? Format.percent(r.trend.value) : Format.DASH),
      el("td", { className: "num" }, r.trend ? `${Format.decimal(r.trend.low, 1)}–${Format.decimal(r.trend.high, 1)}` : Format.DASH)] : null);
    const columns = trends ? 5 : 3;
    return el("table", { className: "average-table" },
      el("caption", null, `${trends ? "Umfragedurchschnitt und Trend" : "Umfragedurchschnitt"} am ${Format.date(Format.isoFromDay(day))}`),
      el("thead", null, el("tr", null, el("th", { scope: "col" }, "Partei"), el("th", { scope: "col", className: "num" }, "Durchschnitt"),
        el("th", { scope: "col", className: "num" }, "Institute"),
        trends ? [el("th", { scope: "col", className: "num" }, "Trend"), el("th", { scope: "col", className: "num" }, "90-%-Band")] : null)),
      el("tbody", null, rows.length
        ? rows.map((r) => el("tr", { dataset: { party: r.party } }, el("th", { scope: "row" }, W.partyName(r.party)),
          el("td", { className: "num" }, Format.percent(r.mean)), el("td", { className: "num" }, Format.integer(r.institutes)), trendCells(r)))
        : el("tr", null, el("td", { colspan: String(columns), className: "empty" }, "Keine Umfrage in den 30 Tagen bis zu diesem Tag."))));
  }

  function scopeView(scope, state) {
    const view = el("div", { className: "trend-view" });
    const polls = scope.polls;
    if (!polls.length) {
      view.appendChild(W.note("Für dieses Parlament gibt es keine datierten Umfragen."));
      return { node: view, destroy() {} };
    }
    const lastDay = polls[polls.length - 1].day;
    // The chart draws the parties that reach 3 % in some poll, at most twelve; the table lists more.
    const parties = W.parties(polls, { minShare: 3, max: 12 });
    const tableParties = W.parties(polls, { minShare: 1, max: 30 });
    const holder = el("div", { className: "chart", role: "img",
      "aria-label": `Verlauf der Umfragen für ${Format.parliament(scope.election_type, scope.jurisdiction)}; die Werte stehen in der Tabelle darunter.` });
    const info = el("p", { className: "note" });
    const hover = el("div", { className: "chart-hover", "aria-live": "off", hidden: true });
    const tableHolder = el("div", { className: "average-holder" });
    const dateInput = el("input", { type: "date", id: `trend-day-${Math.random().toString(36).slice(2, 8)}`, value: Format.isoFromDay(lastDay) });
    let plot = null;
    // The trend runs over all polls whatever the range shown; it is computed once, when first shown.
    let trends = null;
    const trendsOn = () => (state.showTrend ? (trends = trends || Trend.trends(polls, [...new Set([...parties, ...tableParties])])) : null);

    function draw() {
      if (plot) plot.destroy();
      clear(holder);
      const firstDay = state.range === "all" ? polls[0].day : Math.max(polls[0].day, lastDay - Number(state.range));
      const { data, slots, thinned } = chartData(polls, firstDay, lastDay, parties);
      const width = Math.max(280, holder.clientWidth || view.clientWidth || 800);
      const options = chartOptions(parties, width, state.showPolls);
      if (trendsOn()) root.StimmwaageTrendChart.addTrend(options, data, trends, parties);
      options.hooks = { setCursor: [(u) => {
        const shown = hoverText(slots, u.cursor.idx, parties, trendsOn());
        hover.hidden = !shown;
        if (!shown) return;
        clear(hover);
        for (const line of shown.lines) hover.appendChild(el("p", null, el("strong", null, line.head), " ", line.text));
      }] };
      plot = new root.uPlot(options, data, holder);
      info.textContent = `${Format.integer(polls.length)} Umfragen von ${Format.date(polls[0].publication_date)} bis ${Format.date(polls[polls.length - 1].publication_date)}.` +
        (thinned ? " Bei dieser Datenmenge zeigt die Grafik eine gleichmäßig ausgedünnte Auswahl; der Durchschnitt ist exakt berechnet." : "");
    }

    function showTable() {
      const day = Format.dayNumber(dateInput.value);
      clear(tableHolder);
      if (day !== null) tableHolder.appendChild(root.StimmwaageTable.scrollBox(averageTable(polls, day, tableParties, trendsOn()), "Umfragedurchschnitt"));
    }
    dateInput.addEventListener("change", showTable);

    const rangeButtons = W.segmented("Zeitraum", RANGES, state.range, (value) => {
      state.range = value;
      draw();
    });
    const pollToggle = el("input", { type: "checkbox", id: `${dateInput.id}-polls`, checked: state.showPolls });
    pollToggle.addEventListener("change", () => {
      state.showPolls = pollToggle.checked;
      draw();
    });
    const trendToggle = el("input", { type: "checkbox", id: `${dateInput.id}-trend`, checked: state.showTrend });
    trendToggle.addEventListener("change", () => {
      state.showTrend = trendToggle.checked;
      draw();
      showTable();
    });
    append(view,
      el("div", { className: "controls" }, rangeButtons,
        el("label", { className: "check" }, pollToggle, " Einzelumfragen zeigen"),
        el("label", { className: "check" }, trendToggle, " Trend mit 90-%-Band")),
      holder, hover, legend(parties), info,
      el("div", { className: "chooser" }, el("label", { for: dateInput.id }, "Durchschnitt am"), dateInput),
      tableHolder);
    const resize = new ResizeObserver(() => {
      if (plot && Math.abs(plot.width - holder.clientWidth) > 20) {
        const width = Math.max(280, holder.clientWidth);
        plot.setSize({ width, height: chartHeight(width) });
      }
    });
    return {
      node: view,
      mounted() {
        draw();
        showTable();
        resize.observe(holder);
      },
      destroy() {
        resize.disconnect();
        if (plot) plot.destroy();
      },
    };
  }

  root.StimmwaageTrends = { axisDates, chartOptions };

  W.register({
    id: "trends",
    title: "Verlauf und Umfragedurchschnitt",
    navTitle: "Verlauf",
    render(body, ctx) {
      const scopes = ctx.trendScopes().filter((s) => s.polls.length);
      if (!scopes.length) {
        body.appendChild(W.note("Noch keine datierten Umfragen im Datenbestand."));
        return;
      }
      body.appendChild(W.note("Punkte: einzelne Umfragen. Linien: Umfragedurchschnitt – für jeden Tag der Mittelwert der jeweils neuesten Umfrage jedes Instituts aus den letzten 30 Tagen (der Tag selbst und die 29 Tage davor). " +
        "Gestrichelt: der Trend, eine Glättung über alle Umfragen, jede nach ihrer Befragtenzahl gewichtet (lokales lineares Trendmodell, Kalman-Glättung); " +
        "das Band daneben ist sein 90-%-Intervall."));
      const state = { range: "1461", showPolls: true, showTrend: true };
      let current = null;
      W.chosenView(body, "Parlament", W.parliamentOptions(scopes), (holder, key) => {
        if (current) current.destroy();
        current = scopeView(scopes.find((s) => s.key === key), state);
        holder.appendChild(current.node);
        if (current.mounted) current.mounted();
      });
    },
  });
})(window);
