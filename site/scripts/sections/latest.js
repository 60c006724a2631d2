// The newest poll of each institute, per parliament, with the last election for comparison.
"use strict";
(function (root) {
  const { append, el, link, slug } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  // Institutes whose newest poll is older than this, counted back from the parliament's newest
  // poll, are folded away: they stopped polling and would only lengthen the table.
  const RECENT_DAYS = 365;

  function valueCell(obs, party) {
    const value = obs.values.get(party);
    // A poll's share carries its party for the margin of error shown on hover.
    const poll = obs.row_kind === "poll" && Format.isNumber(value);
    return el("td", { className: "num", dataset: { sort: Format.isNumber(value) ? String(value) : "", ...(poll ? { party } : {}) } }, Format.decimal(value, 1));
  }

  function pollRow(obs, parties, className) {
    const election = obs.row_kind === "election_result";
    const institute = election ? "Wahlergebnis" : Format.text(obs.institute);
    // An election result has no sample; a poll's sample comes from its own column.
    const sample = election ? null : obs.sample_size;
    return el("tr", { className, dataset: obs.row_kind === "poll" ? { observation: String(obs.observation_id) } : null },
      el("th", { scope: "row" }, obs.url ? link(obs.url, institute) : institute),
      el("td", null, election ? Format.DASH : Format.text(obs.client)),
      el("td", { className: "date", dataset: { sort: obs.publication_date || "" } }, Format.date(obs.publication_date)),
      // The field period from its parsed dates only: the raw cell may hold the sample or the
      // method too; it stays readable as the cell's tooltip.
      el("td", { className: "nowrap", title: !election && obs.fieldwork_text ? `Angabe der Seite: ${obs.fieldwork_text}` : null,
        dataset: { sort: obs.fieldwork_end || obs.fieldwork_start || "" } },
      election ? Format.DASH : Format.fieldPeriod(obs.fieldwork_start, obs.fieldwork_end) || Format.DASH),
      el("td", { className: "num", dataset: { sort: Format.isNumber(sample) ? String(sample) : "" } }, Format.integer(sample)),
      parties.map((p) => valueCell(obs, p)));
  }

  function parliamentCard(scope, latestValues) {
    const newest = scope.polls[0] ? Format.dayNumber(scope.polls[0].publication_date) : null;
    const recent = [], older = [];
    for (const poll of scope.polls) {
      const day = Format.dayNumber(poll.publication_date);
      (newest !== null && day !== null && newest - day > RECENT_DAYS ? older : recent).push(poll);
    }
    const rows = recent.length ? recent : older.splice(0);
    const parties = W.parties(scope.election ? [...rows, scope.election] : rows, { minShare: 1, max: 16 });
    const shown = new Set(parties);
    const others = (obs) => {
      let sum = null;
      for (const [p, v] of obs.values) if (!shown.has(p) && typeof v === "number" && p !== Model.NOT_A_PARTY) sum = (sum || 0) + v;
      return sum;
    };
    const hasOthers = [...rows, ...(scope.election ? [scope.election] : []), ...older].some((o) => others(o) !== null);
    const title = Format.parliament(scope.election_type, scope.jurisdiction);
    const row = (o, className) => {
      const tr = pollRow(o, parties, className);
      if (hasOthers) tr.appendChild(el("td", { className: "num", dataset: { sort: Format.isNumber(others(o)) ? String(others(o)) : "" } }, Format.decimal(others(o), 1)));
      return tr;
    };
    const body = el("tbody", null, rows.map((o) => row(o)));
    if (scope.election) body.appendChild(row(scope.election, "election-row"));
    const table = el("table", { className: "latest-table" },
      el("caption", null, `${title}: neueste Umfrage je Institut`),
      el("thead", null, el("tr", null,
        el("th", { scope: "col" }, "Institut"), el("th", { scope: "col" }, "Auftraggeber"),
        el("th", { scope: "col" }, "Veröffentlicht"), el("th", { scope: "col" }, "Befragungszeitraum"),
        el("th", { scope: "col", className: "num" }, "Befragte"),
        parties.map((p) => el("th", { scope: "col", className: "num party-col", style: `border-top-color:${Format.partyColor(p)}` },
          W.partyName(p))),
        hasOthers ? el("th", { scope: "col", className: "num", title: "Summe der Parteien ohne eigene Spalte" }, "Übrige") : null)),
      body);
    root.StimmwaageMarginHover.attach(table, new Map([...rows, ...older].map((o) => [o.observation_id, o])), latestValues);
    const card = el("article", { className: "card parliament", id: `latest-${slug(scope.key)}` },
      el("h3", null, title),
      root.StimmwaageTable.scrollBox(root.StimmwaageTable.sortable(table, { keep: (tr) => tr.classList.contains("election-row") }), title));
    if (older.length) {
      const more = el("button", { type: "button", className: "link-button" },
        `${Format.counted(older.length, "weiteres Institut", "weitere Institute")} mit älteren Umfragen zeigen`);
      more.addEventListener("click", () => {
        const marker = scope.election ? body.lastChild : null;
        for (const o of older) body.insertBefore(row(o, "stale"), marker);
        more.remove();
      });
      card.appendChild(more);
    }
    return card;
  }

  W.register({
    id: "latest",
    title: "Neueste Umfragen",
    render(body, ctx) {
      const scopes = ctx.latestPolls().filter((s) => s.polls.length);
      if (!scopes.length) {
        body.appendChild(W.note("Noch keine datierten Umfragen im Datenbestand."));
        return;
      }
      append(body,
        W.note("Je Parlament die neueste Umfrage jedes Instituts, Werte in Prozent; darunter das letzte Wahlergebnis, sofern vorhanden. " +
          "Zeigt man auf einen Wert, erscheinen seine Fehlermarge (95 %) und die Änderung seit der vorigen Umfrage des Instituts."),
        el("nav", { className: "jump-list", "aria-label": "Parlamente" },
          el("ul", null, scopes.map((s) => el("li", null, el("a", { href: `#latest-${slug(s.key)}` }, Format.parliament(s.election_type, s.jurisdiction)))))),
        el("button", { type: "button", className: "print-button", onclick: () => root.print() }, "Druckansicht"),
        scopes.map((s) => parliamentCard(s, ctx.latestValues)));
    },
  });
})(window);
