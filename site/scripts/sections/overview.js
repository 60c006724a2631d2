// Monitor status, counts, the last check and the last publication.
"use strict";
(function (root) {
  const { append, el, clear } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  function statusBox(status) {
    const alert = status.alert === true;
    const counts = [];
    if (Format.isNumber(status.changed_count)) counts.push(Format.counted(status.changed_count, "Datenänderung", "Datenänderungen"));
    if (Format.isNumber(status.page_changed_count)) counts.push(Format.counted(status.page_changed_count, "geänderte Seite", "geänderte Seiten"));
    if (Format.isNumber(status.error_count)) counts.push(Format.counted(status.error_count, "Abruffehler", "Abruffehler"));
    return el("div", { className: alert ? "status status-alert" : "status", role: "status" },
      el("p", { className: "status-message" }, alert ? "⚠ " : "", Format.statusMessage(status.message)),
      el("p", { className: "status-meta" }, `Stand: ${Format.timeStamp(status.updated_at)}`, counts.length ? ` · ${counts.join(" · ")}` : ""));
  }

  function publicationText(result) {
    if (result.unavailable) return "nur über den Vorschau-Server lesbar";
    if (result.missing) return "noch keine";
    const entries = Model.asArray(Model.asObject(result.value).entries);
    const latest = entries[0];
    if (!latest) return "noch keine";
    const parts = [Format.timeStamp(latest.published_at), { ok: "ok", verify_failed: "Prüfung mit Abweichungen", error: "Fehler" }[latest.status] || Format.text(latest.status)];
    if (latest.error) parts.push(`Fehler: ${latest.error}`);
    return parts.join(" · ");
  }

  function scopeTable(scopes) {
    return root.StimmwaageTable.pagedTable({
      caption: "Datenbestand nach Bereich",
      rows: Model.asArray(scopes),
      pageSize: 40,
      columns: [
        { label: "Parlament", value: (r) => Format.parliament(r.election_type, r.jurisdiction) },
        { label: "Seitenart", value: (r) => Format.pageKind(r.page_kind) },
        { label: "Beobachtungen", value: (r) => r.observations, format: Format.integer, className: "num" },
        { label: "Erste", value: (r) => r.min_date, format: Format.date },
        { label: "Letzte", value: (r) => r.max_date, format: Format.date },
      ],
    });
  }

  // The tables that the export writes beside the page, and the feed of the data changes.
  function downloads() {
    const item = (href, label, description) => el("li", null, el("a", { href, download: "" }, label), ` – ${description}`);
    return el("div", { className: "downloads", id: "downloads" },
      el("h3", null, "Daten herunterladen"),
      el("ul", null,
        item("downloads/latest_polls.csv", "Neueste Umfragen (CSV)", "die neueste Umfrage jedes Instituts je Parlament, eine Zeile je Partei"),
        item("downloads/polling_average.csv", "Umfragedurchschnitt (CSV)", "der Durchschnitt je Parlament und Tag, eine Zeile je Partei"),
        el("li", null, el("a", { href: "feed.xml", type: "application/atom+xml" }, "Datenänderungen als Atom-Feed"),
          " – neue Umfragen, geänderte Werte und gekippte Mehrheiten; die Adresse in einen Feed-Reader eintragen")),
      W.note("Die CSV-Dateien sind UTF-8, mit Komma getrennt und Punkt als Dezimalzeichen; Datumsangaben als JJJJ-MM-TT, Parteien mit ihrem Kürzel im Datenbestand (zum Beispiel GRUENE)."));
  }

  W.register({
    id: "overview",
    title: "Überblick",
    render(body, ctx) {
      const summary = ctx.summary;
      const counts = Model.asObject(summary.counts);
      const statusHolder = el("div", null, statusBox(Object.keys(ctx.status).length ? ctx.status : Model.asObject(summary.status)));
      const publication = el("span", null, "wird gelesen …");
      const lastCheck = Model.latestCheck(ctx.pages);
      append(body,
        statusHolder,
        W.figures([
          ["Gelesene Seiten", Format.integer(counts.pages)],
          ["Beobachtungen", Format.integer(counts.observations)],
          ["Werte", Format.integer(counts.values)],
          ["Koalitionssummen", Format.integer(counts.coalitions)],
          ["Letzte Prüfung", lastCheck ? Format.timeStamp(lastCheck) : "noch keine"],
          ["Letzte Veröffentlichung", publication],
          ["Daten erzeugt", Format.timeStamp(summary.generated_at)],
          ["Prüfabstand", Format.interval(summary.poll_interval_seconds)],
        ]),
        W.note("Drei Seitenzahlen, drei Bedeutungen: „Gelesene Seiten“ zählt alle Seiten, die der letzte Datenlauf von der Umfrageseite gelesen hat, " +
          "auch Übersichts- und Verzeichnisseiten. „Datenseiten im Manifest“ (im Änderungsprotokoll beim Anlegen des Caches) zählt die Seiten, die der Monitor " +
          "bei jeder Prüfung abruft und vergleicht: die Umfrageseiten mit Tabellen und die Seiten der amtlichen Ergebnisse. „Beobachtete Seiten“ (Abschnitt Seiten) " +
          "zählt alle gelesenen Seiten und dazu die amtlichen Ergebnisseiten, jede mit ihrem Stand der letzten Prüfung."),
        scopeTable(summary.scopes),
        downloads(),
      );
      ctx.publishLog().then((result) => {
        publication.textContent = publicationText(result);
      });
      // A newer status than the bundle's (an acknowledgement, for example) is shown when readable.
      ctx.liveStatus().then((result) => {
        const live = Model.asObject(result.value);
        const shown = Object.keys(ctx.status).length ? ctx.status : Model.asObject(summary.status);
        if (live.updated_at && (!shown.updated_at || live.updated_at > shown.updated_at)) {
          clear(statusHolder);
          statusHolder.appendChild(statusBox(live));
        }
      });
    },
  });
})(window);
