// "Treffsicherheit": how close each institute's last poll before an election came to the
// official result, per election and over all elections.
"use strict";
(function (root) {
  const { append, el } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const W = root.StimmwaageWidgets;
  const Accuracy = root.StimmwaageAccuracy;
  const Margins = root.StimmwaageMargins;

  const ELECTION_NAMES = { bundestag: "Bundestagswahl", europawahl: "Europawahl", landtag: "Landtagswahl" };

  function electionTitle(e) {
    const name = ELECTION_NAMES[e.election_type] || Format.text(e.election_type);
    return `${name}${e.election_type === "bundestag" || e.election_type === "europawahl" ? "" : ` ${e.place}`} ${e.year ?? e.year_label}`;
  }

  function pointsCell(value) {
    return el("td", { className: "num", dataset: { sort: String(value) } }, Format.decimal(value, 2));
  }

  function rankCell(rank) {
    return el("td", { className: "num", dataset: { sort: String(rank) } }, `${rank}.`);
  }

  function table(caption, head, rows) {
    const Table = root.StimmwaageTable;
    return Table.scrollBox(Table.sortable(
      el("table", { className: "accuracy-table" },
        el("caption", null, caption),
        el("thead", null, el("tr", null, head.map(([label, num]) => el("th", { scope: "col", className: num ? "num" : null }, label)))),
        el("tbody", null, rows))), caption);
  }

  function overallTable(overall) {
    return table("Alle Wahlen: mittlerer Fehler je Institut in Prozentpunkten",
      [["Rang", true], ["Institut"], ["Mittlerer Fehler", true], ["Wahlen", true]],
      overall.map((r) => el("tr", null, rankCell(r.rank), el("th", { scope: "row" }, r.institute),
        pointsCell(r.mae), el("td", { className: "num" }, Format.integer(r.elections)))));
  }

  function electionTable(e) {
    return table(`${electionTitle(e)} am ${Format.date(e.publication_date)}: letzte Umfrage je Institut in den 30 Tagen davor, Fehler in Prozentpunkten`,
      [["Rang", true], ["Institut"], ["Veröffentlicht"], ["Parteien", true], ["Mittlerer Fehler", true], ["Größter Fehler"]],
      e.institutes.map((r) => el("tr", null, rankCell(r.rank), el("th", { scope: "row" }, r.institute),
        el("td", { className: "date", dataset: { sort: r.poll.publication_date } }, Format.date(r.poll.publication_date)),
        el("td", { className: "num" }, Format.integer(r.parties)),
        pointsCell(r.mae),
        el("td", { dataset: { sort: String(Math.abs(r.largest.miss)) } }, W.partyName(r.largest.party), ` ${Margins.signed(r.largest.miss)} `,
          el("span", { className: "muted" }, `(${Format.decimal(r.largest.poll, 1)} statt ${Format.decimal(r.largest.result, 1)})`)))));
  }

  // Every institute of every election, the figures unrounded.
  function csvRows(report) {
    const rows = [];
    for (const e of report.elections) {
      for (const r of e.institutes) {
        rows.push([e.election_type, r.poll.jurisdiction, electionTitle(e), e.publication_date, r.institute, r.poll.publication_date, r.rank,
          Number(r.mae.toFixed(6)), r.parties, r.largest.party, Number(r.largest.miss.toFixed(6))]);
      }
    }
    return { header: ["election_type", "jurisdiction", "election", "election_date", "institute", "poll_date", "rank", "mean_absolute_error",
      "parties", "largest_miss_party", "largest_miss"], rows };
  }

  W.register({
    id: "accuracy",
    title: "Treffsicherheit",
    render(body, ctx) {
      body.appendChild(W.note("Je Wahl mit amtlichem Ergebnis und bekanntem Wahltag: die letzte Umfrage jedes Instituts aus den 30 Tagen vor " +
        "dem Wahltag, verglichen mit dem Ergebnis über die Parteien, die Umfrage und Ergebnis beide ausweisen („Sonstige“ nicht). " +
        "Mittlerer Fehler: der Durchschnitt der absoluten Abweichungen in Prozentpunkten; Rang 1 lag am nächsten, gleiche Fehler teilen sich einen Rang."));
      const holder = el("div");
      body.appendChild(holder);
      root.StimmwaageDeferred.whenVisible(holder, "accuracy", () => {
        const report = Accuracy.instituteAccuracy(ctx.officialResults, ctx.trendScopes());
        if (!report.elections.length) {
          holder.appendChild(W.note("Noch keine Wahl mit amtlichem Ergebnis, bekanntem Wahltag und Umfragen aus den 30 Tagen davor."));
        } else {
          append(holder,
            root.StimmwaageCsv.downloadButton("Alle Wahlen als CSV herunterladen", () => "treffsicherheit.csv", () => csvRows(report)),
            el("h3", null, "Rangfolge über alle Wahlen"),
            overallTable(report.overall),
            W.note(`Mittelwert der Fehler je Wahl über ${Format.counted(report.elections.length, "Wahl", "Wahlen")}; die Spalte „Wahlen“ sagt, wie viele davon hinter dem Wert eines Instituts stehen.`),
            el("h3", null, "Je Wahl"));
          W.chosenView(holder, "Wahl", report.elections.map((e, i) => ({ value: String(i), label: electionTitle(e) })),
            (view, i) => view.appendChild(electionTable(report.elections[Number(i)])));
        }
        if (report.undated) {
          const one = report.undated === 1;
          holder.appendChild(W.note(`${Format.counted(report.undated, "Wahl", "Wahlen")}, aus deren Jahr es Umfragen gibt, ` +
            `${one ? "bleibt" : "bleiben"} außen vor: von ${one ? "ihr" : "ihnen"} ist nur das Jahr bekannt, nicht der Wahltag.`));
        }
      });
    },
  });
})(window);
