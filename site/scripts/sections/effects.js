// "Instituts-Effekte": per parliament, how far each institute's polls lie from the other
// institutes' average of the same day, party by party, over a chosen window.
"use strict";
(function (root) {
  const { append, el, clear, slug } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const W = root.StimmwaageWidgets;
  const HouseEffects = root.StimmwaageHouseEffects;
  const Margins = root.StimmwaageMargins;

  // Steps of the colour scale in points; the colour says the size, the sign and the arrow say
  // the direction, so the table reads in greyscale and without colour vision too.
  const STEPS = [0.5, 1, 2, 3];

  // The step of a value as shown (to one decimal), so that a shown "+0,5" is coloured like 0.5.
  function step(value) {
    const shown = Math.abs(Math.round(value * 10) / 10);
    let s = 0;
    for (const limit of STEPS) if (shown >= limit) s += 1;
    return s;
  }

  function effectCell(effect) {
    if (!effect) return el("td", { className: "num effect", dataset: { sort: "" } }, Format.DASH);
    const s = step(effect.mean);
    const direction = s === 0 ? "" : effect.mean > 0 ? " ▲" : " ▼";
    const tone = s === 0 ? "effect-0" : `effect-${effect.mean > 0 ? "pos" : "neg"}-${s}`;
    return el("td", { className: `num effect ${tone}`, dataset: { sort: String(effect.mean) }, title: `${Margins.signed(effect.mean, 2)} Punkte im Mittel aus ${Format.counted(effect.polls, "Umfrage", "Umfragen")}` },
      Margins.signed(effect.mean), direction, el("span", { className: "effect-count" }, ` (${Format.integer(effect.polls)})`));
  }

  function legend() {
    const range = (s, sign) => {
      const from = Format.decimal(STEPS[s - 1], 1);
      return s === STEPS.length ? `${sign}${from} und mehr` : `${sign}${from} bis ${sign}${Format.decimal(STEPS[s], 1)}`;
    };
    const items = [];
    for (let s = STEPS.length; s >= 1; s -= 1) items.push([`effect-neg-${s}`, `▼ ${range(s, "-")}`]);
    items.push(["effect-0", `unter ± ${Format.decimal(STEPS[0], 1)}`]);
    for (let s = 1; s <= STEPS.length; s += 1) items.push([`effect-pos-${s}`, `▲ ${range(s, "+")}`]);
    return el("ul", { className: "effect-legend", "aria-label": "Farbskala in Prozentpunkten" },
      items.map(([tone, label]) => el("li", { className: `effect ${tone}` }, label)));
  }

  function effectTable(scope, result, parties) {
    const title = Format.parliament(scope.election_type, scope.jurisdiction);
    const rows = result.institutes.map((r) => {
      const few = r.polls < HouseEffects.MIN_POLLS;
      return el("tr", { className: few ? "few-polls" : null, title: few ? `Weniger als ${HouseEffects.MIN_POLLS} Umfragen im Zeitraum` : null },
        el("th", { scope: "row", dataset: { sort: r.institute } }, r.institute, few ? el("span", { className: "few-note" }, " (wenige Umfragen)") : null),
        el("td", { className: "num" }, Format.integer(r.polls)),
        parties.map((p) => effectCell(r.effects.get(p))));
    });
    const Table = root.StimmwaageTable;
    return Table.scrollBox(Table.sortable(
      el("table", { className: "effects-table" },
        el("caption", null, `${title}: mittlere Abweichung vom Durchschnitt der übrigen Institute, ${Format.date(Format.isoFromDay(result.firstDay))} bis ${Format.date(Format.isoFromDay(result.lastDay))}`),
        el("thead", null, el("tr", null, el("th", { scope: "col" }, "Institut"), el("th", { scope: "col", className: "num" }, "Umfragen"),
          parties.map((p) => el("th", { scope: "col", className: "num party-col", style: `border-top-color:${Format.partyColor(p)}` }, W.partyName(p))))),
        el("tbody", null, rows.length ? rows : el("tr", null, el("td", { colspan: String(parties.length + 2), className: "empty" }, "Keine Umfragen in diesem Zeitraum."))))),
      `Instituts-Effekte ${title}`);
  }

  // One line per institute and party with a figure, every party of the window (not only
  // the table's), the figures unrounded.
  function csvRows(scope, result) {
    const iso = (day) => Format.isoFromDay(day);
    const rows = [];
    for (const r of result.institutes) {
      for (const [party, effect] of [...r.effects].sort((a, b) => Format.compareParties(a[0], b[0]))) {
        rows.push([scope.election_type, scope.jurisdiction, Format.parliament(scope.election_type, scope.jurisdiction), iso(result.firstDay),
          iso(result.lastDay), r.institute, r.polls, party, Number(effect.mean.toFixed(6)), effect.polls]);
      }
    }
    return { header: ["election_type", "jurisdiction", "parliament", "window_start", "window_end", "institute", "institute_polls", "party",
      "house_effect", "polls"], rows };
  }

  function scopeView(holder, scope, state) {
    const view = el("div");
    let result = null;
    const draw = () => {
      clear(view);
      const window = HouseEffects.WINDOWS.find((w) => w.value === state.window);
      result = HouseEffects.houseEffects(scope.polls, window.days);
      const inWindow = scope.polls.filter((p) => p.day >= result.firstDay);
      const parties = W.parties(inWindow, { minShare: 3, max: 12 });
      view.appendChild(effectTable(scope, result, parties));
    };
    const download = root.StimmwaageCsv.downloadButton("Tabelle als CSV herunterladen",
      () => `instituts-effekte-${slug(scope.key)}-${state.window === "all" ? "gesamt" : `${state.window}-tage`}.csv`, () => csvRows(scope, result));
    const buttons = W.segmented("Zeitraum", HouseEffects.WINDOWS, state.window, (value) => {
      state.window = value;
      draw();
    });
    append(holder, el("div", { className: "controls" }, buttons, download), view, legend());
    draw();
  }

  W.register({
    id: "effects",
    title: "Instituts-Effekte",
    render(body, ctx) {
      append(body, W.note("Wie weit liegen die Umfragen eines Instituts neben denen der anderen? Für jede Umfrage im Zeitraum: ihr Wert " +
        "minus den Umfragedurchschnitt desselben Tages, berechnet ohne dieses Institut; gezeigt ist der Mittelwert in Prozentpunkten, " +
        "in Klammern die Zahl der Umfragen dahinter. ▲ misst die Partei höher als die übrigen Institute, ▼ niedriger. " +
        `Institute mit weniger als ${HouseEffects.MIN_POLLS} Umfragen im Zeitraum sind grau; ihre Werte sind wenig belastbar.`));
      const holder = el("div");
      body.appendChild(holder);
      root.StimmwaageDeferred.whenVisible(holder, "effects", () => {
        const scopes = ctx.trendScopes().filter((s) => new Set(s.polls.map((p) => p.institute).filter(Boolean)).size >= 2);
        if (!scopes.length) {
          holder.appendChild(W.note("Für keinen Bereich gibt es Umfragen von mindestens zwei Instituten."));
          return;
        }
        const state = { window: HouseEffects.WINDOWS[0].value };
        W.chosenView(holder, "Parlament", W.parliamentOptions(scopes), (view, key) => scopeView(view, scopes.find((s) => s.key === key), state));
      });
    },
  });
})(window);
