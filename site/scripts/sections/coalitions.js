// Named coalitions and combinations with the AfD on the basis of each parliament's latest poll.
"use strict";
(function (root) {
  const { append, el, link, slug } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  function members(row) {
    const parties = String(row.coalition || "").split("+").filter(Boolean);
    return el("span", { className: "members" }, parties.map((p, i) => [i ? " + " : "", W.partyName(p)]));
  }

  function coalitionRow(r) {
    const majority = r.majority === 1;
    const needed = Format.isNumber(r.parliament_seats_model) ? Math.floor(r.parliament_seats_model / 2) + 1 : null;
    return el("tr", { className: majority ? "majority" : null },
      el("th", { scope: "row" }, Format.coalition(r.coalition_label)),
      el("td", null, members(r)),
      el("td", { className: "num", dataset: { sort: String(r.percent_sum ?? "") } }, Format.percent(r.percent_sum)),
      el("td", { className: "num", dataset: { sort: String(r.eligible_percent_sum ?? "") } }, Format.percent(r.eligible_percent_sum)),
      el("td", { className: "num", dataset: { sort: String(r.seat_estimate ?? "") } }, `${Format.integer(r.seat_estimate)} von ${Format.integer(r.parliament_seats_model)}`),
      el("td", null, majority ? el("strong", { className: "badge badge-yes" }, "✔ Mehrheit")
        : el("span", { className: "badge badge-no" }, needed ? `keine (${Format.integer(needed)} nötig)` : "keine")));
  }

  // Long lists (every combination with the AfD up to five parties) show their strongest rows first.
  function coalitionTable(caption, rows, limit = Infinity) {
    const body = el("tbody", null, rows.slice(0, limit).map(coalitionRow));
    const more = rows.length > limit
      ? el("button", { type: "button", className: "link-button", onclick: (e) => {
        for (const r of rows.slice(limit)) body.appendChild(coalitionRow(r));
        e.currentTarget.remove();
      } }, `Alle ${Format.integer(rows.length)} Kombinationen zeigen`)
      : null;
    return [root.StimmwaageTable.scrollBox(root.StimmwaageTable.sortable(
      el("table", { className: "coalition-table" },
        el("caption", null, caption),
        el("thead", null, el("tr", null,
          el("th", { scope: "col" }, "Koalition"), el("th", { scope: "col" }, "Parteien"),
          el("th", { scope: "col", className: "num" }, "Stimmenanteil"),
          el("th", { scope: "col", className: "num" }, "über der Sperrklausel"),
          el("th", { scope: "col", className: "num" }, "Sitze"),
          el("th", { scope: "col" }, "Mehrheit"))),
        body)), caption), more];
  }

  function rulesNote(rules) {
    const excluded = Model.asArray(Model.asObject(rules).excluded_combinations);
    const notes = excluded.map((e) => e && typeof e.note === "string" ? e.note : null).filter(Boolean);
    const majority = Model.asObject(rules).majority_rule;
    return [
      typeof majority === "string" ? W.note(`Mehrheit: ${majority}`) : null,
      notes.map((n) => W.note(n)),
    ];
  }

  W.register({
    id: "coalitions",
    title: "Koalitionen",
    render(body, ctx) {
      const scopes = ctx.latestCoalitions().filter((s) => s.poll && (s.named.length || s.afd.length));
      if (!scopes.length) {
        body.appendChild(W.note("Keine Koalitionssummen im Datenbestand."));
        return;
      }
      append(body,
        W.note("Sitzschätzung nach Sainte-Laguë über die Parteien oberhalb der Sperrklausel, ohne Direkt-, Überhang- und Ausgleichsmandate."),
        rulesNote(ctx.coalitionRules));
      for (const scope of scopes) {
        const title = Format.parliament(scope.election_type, scope.jurisdiction);
        const poll = scope.poll;
        body.appendChild(el("article", { className: "card", id: `coalitions-${slug(scope.key)}` },
          el("h3", null, title),
          el("p", { className: "basis" }, "Grundlage: ", poll.url ? link(poll.url, Format.text(poll.institute)) : Format.text(poll.institute),
            `, veröffentlicht am ${Format.date(poll.publication_date)}`),
          scope.named.length ? coalitionTable(`${title}: benannte Koalitionen`, scope.named) : null,
          scope.afd.length ? coalitionTable(`${title}: Kombinationen mit der AfD`, scope.afd, 8) : null));
      }
    },
  });
})(window);
