// Official election results per parliament: one column per election, one row per party.
"use strict";
(function (root) {
  const { el, link } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  const ELECTION_NAMES = { bundestag: "Bundestagswahl", europawahl: "Europawahl", landtag: "Landtagswahl" };

  function officialScopes(rows) {
    const scopes = new Map();
    for (const r of Model.asArray(rows)) {
      if (!r || typeof r !== "object") continue;
      const key = Model.scopeKey(r);
      let scope = scopes.get(key);
      if (!scope) {
        scope = { key, election_type: r.election_type, jurisdiction: r.jurisdiction, elections: new Map() };
        scopes.set(key, scope);
      }
      // An overview row (often without a day) and the detail page's rows of the same election
      // form one column: the label from the overview, the date where a day is known.
      const electionKey = r.year ? String(r.year) : String(r.publication_date);
      let election = scope.elections.get(electionKey);
      if (!election) {
        election = { year: r.year, year_label: r.year_label, publication_date: r.publication_date, date_precision: r.date_precision,
          urls: new Set(), parties: new Map() };
        scope.elections.set(electionKey, election);
      }
      if (r.source_detail !== true && r.year_label) election.year_label = r.year_label;
      if (r.date_precision === "day" && election.date_precision !== "day") {
        election.publication_date = r.publication_date;
        election.date_precision = "day";
      }
      if (r.url) election.urls.add(r.url);
      election.parties.set(r.party, { percent: r.percent, seats: r.seats, detail: r.source_detail === true });
    }
    const byType = { bundestag: 0, europawahl: 1, landtag: 2 };
    return [...scopes.values()].sort((a, b) => (byType[a.election_type] ?? 9) - (byType[b.election_type] ?? 9) ||
      Format.jurisdiction(a.jurisdiction).localeCompare(Format.jurisdiction(b.jurisdiction), "de"));
  }

  function scopeTitle(scope) {
    return `${ELECTION_NAMES[scope.election_type] || Format.text(scope.election_type)} ${Format.jurisdiction(scope.jurisdiction)}`;
  }

  function cell(value) {
    if (!value) return el("td", { className: "num", dataset: { sort: "" } }, Format.DASH);
    return el("td", { className: value.detail ? "num detail-value" : "num", title: value.detail ? "aus der Detailseite" : null,
      dataset: { sort: Format.isNumber(value.percent) ? String(value.percent) : "" } },
      Format.decimal(value.percent, 1),
      Format.isNumber(value.seats) ? el("span", { className: "seats" }, ` · ${Format.integer(value.seats)} ${value.seats === 1 ? "Sitz" : "Sitze"}`) : null);
  }

  function resultMatrix(scope) {
    const elections = [...scope.elections.values()].sort((a, b) => String(b.publication_date).localeCompare(String(a.publication_date)));
    const latest = elections[0];
    const parties = [...new Set(elections.flatMap((e) => [...e.parties.keys()]))];
    const share = (p) => (latest.parties.get(p)?.percent ?? -1);
    parties.sort((a, b) => share(b) - share(a) || String(a).localeCompare(String(b), "de"));
    return root.StimmwaageTable.scrollBox(
      el("table", { className: "official-table" },
        el("caption", null, `${scopeTitle(scope)}: Stimmenanteile in Prozent und Sitze`),
        el("thead", null, el("tr", null, el("th", { scope: "col" }, "Partei"), elections.map((e) =>
          el("th", { scope: "col", className: "num" }, Format.text(e.year_label || e.year),
            el("div", { className: "muted" }, e.date_precision === "day" ? Format.date(e.publication_date) : "Datum unbekannt"),
            [...e.urls].map((u) => el("div", { className: "source" }, link(u, "Quelle"))))))),
        el("tbody", null, parties.map((p) => el("tr", null, el("th", { scope: "row" }, Format.partyLabel(p)),
          elections.map((e) => cell(e.parties.get(p))))))), scopeTitle(scope));
  }

  W.register({
    id: "official",
    title: "Amtliche Ergebnisse",
    render(body, ctx) {
      const scopes = officialScopes(ctx.officialResults);
      if (!scopes.length) {
        body.appendChild(W.note("Noch keine amtlichen Ergebnisse im Datenbestand."));
        return;
      }
      body.appendChild(W.note("Neueste Wahl links. Kursive Werte stammen aus einer Detailseite, die eine Partei über die Übersicht hinaus aufführt."));
      W.chosenView(body, "Wahl", scopes.map((s) => ({ value: s.key, label: scopeTitle(s) })), (holder, key) => {
        holder.appendChild(resultMatrix(scopes.find((s) => s.key === key)));
      });
    },
  });
})(window);
