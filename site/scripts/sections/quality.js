// Data quality: coverage, missing metadata, completeness of the official results, failed
// fetches, merged spellings, and checks of our own on the observations.
"use strict";
(function (root) {
  const { append, el, link } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;
  const table = (options) => root.StimmwaageTable.pagedTable(options);

  const parliamentColumn = { label: "Parlament", value: (r) => Format.parliament(r.election_type, r.jurisdiction) };
  const ROW_KINDS = { poll: "Umfrage", election_result: "Wahlergebnis", average: "Durchschnitt" };
  const rowKindColumn = { label: "Art", value: (r) => ROW_KINDS[r.row_kind] || r.row_kind };

  function coverage(quality) {
    return [
      el("h3", null, "Abdeckung"),
      quality.archive_cutoff_note ? W.note(`Stichtag ${Format.date(quality.archive_cutoff_date)}: ${Format.prose(quality.archive_cutoff_note)}`) : null,
      table({ caption: "Beobachtungen nach Bereich und Art", rows: Model.asArray(quality.counts_by_kind), pageSize: 30, columns: [
        parliamentColumn, rowKindColumn,
        { label: "Beobachtungen", value: (r) => r.observations, format: Format.integer, className: "num" },
        { label: "Erste", value: (r) => r.min_date, format: Format.date },
        { label: "Letzte", value: (r) => r.max_date, format: Format.date },
      ] }),
    ];
  }

  function missingMetadata(quality) {
    const n = (member) => ({ label: member[1], value: (r) => r[member[0]], format: Format.integer, className: "num" });
    return [
      el("h3", null, "Fehlende Metadaten"),
      table({ caption: "Beobachtungen ohne Angaben", rows: Model.asArray(quality.missing_metadata), pageSize: 30, columns: [
        parliamentColumn, rowKindColumn,
        n(["missing_institute", "ohne Institut"]), n(["missing_client", "ohne Auftraggeber"]),
        n(["missing_sample", "ohne Befragtenzahl"]), n(["missing_fieldwork", "ohne Befragungszeitraum"]),
        n(["observations", "Beobachtungen"]),
      ] }),
    ];
  }

  // Members change between empty text and numbers by kind of row; both are shown as they are.
  const plain = (value) => (Format.isNumber(value) ? Format.integer(value) : Format.text(value));

  // The path of an address is enough to tell the pages of one site apart.
  function shortAddress(url) {
    try {
      return decodeURIComponent(new URL(url).pathname) || url;
    } catch (e) {
      return String(url);
    }
  }

  function completeness(quality) {
    const rows = Model.asArray(quality.official_completeness);
    const counts = new Map();
    for (const r of rows) counts.set(r.status, (counts.get(r.status) || 0) + 1);
    return [
      el("h3", null, "Vollständigkeit der amtlichen Ergebnisse"),
      W.note([...counts].map(([status, count]) => `${Format.prose(status)}: ${Format.integer(count)}`).join(" · ") || "Keine Prüfzeilen."),
      // The notes are fixed per kind of row: each is shown once instead of in every row.
      el("ul", { className: "note" }, [...new Set(rows.map((r) => r.note).filter((n) => typeof n === "string" && n))].map((n) => el("li", null, Format.prose(n)))),
      table({ caption: "Prüfzeilen", rows, pageSize: 20, columns: [
        { label: "Prüfung", value: (r) => `${Format.prose(r.check_type)} / ${Format.prose(r.page_type)}` },
        { label: "Status", value: (r) => el("span", { className: r.status === "vollstaendig" ? "badge badge-yes" : "badge badge-warn" }, Format.prose(r.status)),
          search: (r) => r.status },
        { label: "Wahl", value: (r) => `${({ bundestag: "Bundestagswahl", landtag: "Landtagswahl", europawahl: "Europawahl" })[r.election_type] || Format.text(r.election_type)} · ${Format.jurisdiction(r.jurisdiction)}${r.year !== "" && r.year !== undefined ? ` · ${plain(r.year)}` : ""}` },
        { label: "Parteien (erwartet/gefunden)", value: (r) => (r.expected_parties === "" ? Format.DASH : `${plain(r.expected_parties)} / ${plain(r.found_parties)}`) },
        { label: "Fehlende Parteien", value: (r) => (typeof r.missing_parties === "string" && r.missing_parties ? r.missing_parties.split(/,\s*/).map(Format.partyLabel).join(", ") : r.missing_parties) },
        { label: "Fehlende Jahre", value: (r) => r.missing_years },
        { label: "Fehlende Gebiete", value: (r) => r.missing_jurisdictions },
        { label: "Seite", value: (r) => (r.url ? link(r.url, shortAddress(r.url)) : Format.DASH), search: (r) => r.url },
      ] }),
    ];
  }

  function fetchFailures(quality) {
    const rows = Model.asArray(quality.fetch_failures);
    return [
      el("h3", null, "Abruffehler des letzten Laufs"),
      rows.length
        ? table({ caption: "Fehlgeschlagene Abrufe", rows, columns: [
          { label: "Adresse", value: (r) => (r.url ? link(r.url, r.url) : Format.DASH), search: (r) => r.url },
          { label: "Fehler", value: (r) => r.error },
        ] })
        : W.note("Beim letzten Lauf ist kein Abruf fehlgeschlagen."),
    ];
  }

  function nameGroups(quality) {
    const groups = [...Model.asArray(quality.institute_name_groups), ...Model.asArray(quality.client_name_groups)];
    return [
      el("h3", null, "Zusammengeführte Schreibweisen"),
      table({ caption: "Schreibweisen je Name", rows: groups, pageSize: 20, columns: [
        { label: "Gruppe", value: (r) => r.group },
        { label: "Name", value: (r) => r.canonical },
        { label: "Schreibweisen", value: (r) => r.variants },
        { label: "Anzahl", value: (r) => r.variant_count, format: Format.integer, className: "num" },
        { label: "Beobachtungen", value: (r) => r.observations, format: Format.integer, className: "num" },
      ], empty: "Keine abweichenden Schreibweisen." }),
    ];
  }

  const observationColumns = [
    parliamentColumn,
    { label: "Institut", value: (r) => (r.url ? link(r.url, Format.text(r.institute)) : r.institute), search: (r) => r.institute },
    { label: "Veröffentlicht", value: (r) => r.publication_date, format: Format.date },
    { label: "Befragungszeitraum", value: (r) => `${Format.date(r.fieldwork_start)} – ${Format.date(r.fieldwork_end)}`, className: "nowrap" },
    { label: "Angabe", value: (r) => r.fieldwork_text },
    { label: "Befragte", value: (r) => r.sample_size, format: Format.integer, className: "num" },
  ];

  function ownChecks(ctx) {
    const checks = ctx.qualityChecks();
    const block = (title, rows, columns) => el("div", { className: "quality-check" },
      el("h4", null, `${title}: ${Format.integer(rows.length)}`),
      rows.length ? table({ caption: title, rows, columns }) : W.note("Keine Auffälligkeit."));
    return [
      el("h3", null, "Eigene Prüfungen"),
      W.note(`Geprüft werden alle Umfragen: Feldzeit-Beginn nach ihrem Ende, Feldzeit-Ende nach der Veröffentlichung, Summe der Anteile außerhalb von 100 ± ${Model.SUM_TOLERANCE} Prozentpunkten, Befragtenzahl 0.`),
      el("div", { className: "checks" },
        block("Feldzeit beginnt nach ihrem Ende", checks.startAfterEnd, observationColumns),
        block("Feldzeit endet nach der Veröffentlichung", checks.endAfterPublication, observationColumns),
        block("Anteile summieren sich nicht auf 100 ± 3", checks.sumOutside, [
          ...observationColumns.slice(0, 3),
          { label: "Summe", value: (r) => r.sum, format: (v) => Format.percent(v, 1), className: "num" },
          { label: "Parteien", value: (r) => r.values.size, format: Format.integer, className: "num" },
        ]),
        block("Befragtenzahl 0", checks.zeroSample, observationColumns)),
    ];
  }

  W.register({
    id: "quality",
    title: "Datenqualität",
    render(body, ctx) {
      const quality = ctx.dataQuality;
      append(body, coverage(quality), missingMetadata(quality), completeness(quality), fetchFailures(quality),
        nameGroups(quality), ownChecks(ctx));
    },
  });
})(window);
