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

  function valuesText(values) {
    const object = Model.asObject(values);
    return Object.keys(object).sort(Format.compareParties)
      .map((p) => `${Format.partyLabel(p)} ${Format.decimal(object[p], 1)}`).join(", ");
  }

  function valuesCell(entry) {
    const parts = [];
    if (entry.old_values) parts.push(el("div", null, el("span", { className: "muted" }, "vorher: "), valuesText(entry.old_values)));
    if (entry.new_values) parts.push(el("div", null, el("span", { className: "muted" }, entry.old_values ? "nachher: " : ""), valuesText(entry.new_values)));
    return parts.length ? el("div", null, parts) : Format.DASH;
  }

  function context(entry) {
    if (!entry.election_type && !entry.jurisdiction) return null;
    return [Format.parliament(entry.election_type, entry.jurisdiction), entry.publication_date ? Format.date(entry.publication_date) : null,
      entry.institute || null].filter(Boolean).join(" · ");
  }

  function changesTable(entries) {
    return root.StimmwaageTable.pagedTable({
      caption: "Änderungsprotokoll",
      rows: entries,
      pageSize: 50,
      id: "changes-table",
      empty: "Keine Einträge dieser Art.",
      columns: [
        { label: "Erkannt", value: (e) => Format.timeStamp(e.detected_at), className: "nowrap" },
        { label: "Art", value: (e) => el("span", { className: `badge type-${String(e.type).replace(/[^a-z_]/g, "")}` }, typeLabel(e.type)),
          search: (e) => typeLabel(e.type) },
        { label: "Titel", value: (e) => (Format.text(e.url) !== Format.DASH ? link(e.url, Format.text(e.title)) : Format.text(e.title)),
          search: (e) => `${e.title ?? ""} ${e.url ?? ""}` },
        { label: "Bezug", value: (e) => context(e) },
        { label: "Details", value: (e) => e.details },
        { label: "Werte", value: valuesCell, search: (e) => `${valuesText(e.old_values)} ${valuesText(e.new_values)}` },
      ],
    });
  }

  W.register({
    id: "changes",
    title: "Änderungen",
    render(body, ctx) {
      const entries = Model.asArray(ctx.changes.entries).filter((e) => e && typeof e === "object");
      body.appendChild(W.note(`Änderungsprotokoll des Monitors, neueste zuerst; zuletzt geschrieben ${Format.timeStamp(ctx.changes.updated_at)}.`));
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
