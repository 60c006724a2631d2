// The monitor's change log, newest first, filterable by the kind of entry.
"use strict";
(function (root) {
  const { el, link } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  const TYPE_LABELS = {
    baseline: "Cache-Basis",
    page_changed: "Seite geändert",
    fetch_error: "Abruffehler",
    new_observation: "Neue Beobachtung",
    poll_value_changed: "Werte geändert",
    coalition_majority_flip: "Mehrheit gekippt",
    data_change_summary: "Zusammenfassung",
  };

  function typeLabel(type) {
    return TYPE_LABELS[type] || Format.text(type);
  }

  function changesTable(entries) {
    return root.StimmwaageTable.pagedTable({
      caption: "Änderungsprotokoll",
      rows: entries,
      pageSize: 50,
      id: "changes-table",
      className: "changes-table",
      empty: "Keine Einträge dieser Art.",
      columns: [
        { label: "Erkannt", value: (e) => Format.timeStamp(e.detected_at), sort: (e) => e.detected_at, className: "nowrap" },
        { label: "Art", value: (e) => el("span", { className: `badge type-${String(e.type).replace(/[^a-z_]/g, "")}` }, typeLabel(e.type)),
          search: (e) => typeLabel(e.type), sort: (e) => typeLabel(e.type) },
        { label: "Titel", value: (e) => (Format.text(e.url) !== Format.DASH ? link(e.url, Format.changeTitle(e)) : Format.changeTitle(e)),
          search: (e) => `${Format.changeTitle(e)} ${e.title ?? ""} ${e.url ?? ""}`, sort: (e) => Format.changeTitle(e) },
        { label: "Institut", value: (e) => e.institute },
        { label: "Details", value: (e) => Format.changeDetails(e), className: "details" },
      ],
    });
  }

  W.register({
    id: "changes",
    title: "Änderungen",
    render(body, ctx) {
      const entries = Model.asArray(ctx.changes.entries).filter((e) => e && typeof e === "object");
      body.appendChild(W.note(`Änderungsprotokoll des Monitors, neueste zuerst; zuletzt geschrieben ${Format.timeStamp(ctx.changes.updated_at)}. `,
        "Die Datenänderungen gibt es auch als ", el("a", { href: "feed.xml", type: "application/atom+xml" }, "Atom-Feed"), " zum Abonnieren."));
      if (!entries.length) {
        body.appendChild(W.note("Das Änderungsprotokoll ist leer."));
        return;
      }
      const counts = new Map();
      for (const e of entries) counts.set(e.type, (counts.get(e.type) || 0) + 1);
      const options = [{ value: "", label: `Alle Arten (${Format.integer(entries.length)})` },
        ...[...counts].map(([type, n]) => ({ value: String(type), label: `${typeLabel(type)} (${Format.integer(n)})` }))];
      W.chosenView(body, "Art", options, (holder, type) => {
        holder.appendChild(changesTable(type ? entries.filter((e) => String(e.type) === type) : entries));
      });
    },
  });
})(window);
