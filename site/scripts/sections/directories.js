// The institute and client directories with their addresses and links.
"use strict";
(function (root) {
  const { append, el, link } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  function links(row) {
    const items = [];
    if (row.website) items.push(el("li", null, link(row.website, "Website")));
    if (row.wikipedia) items.push(el("li", null, link(row.wikipedia, row.wikipedia_status === "Suche" ? "Wikipedia-Suche" : "Wikipedia")));
    return items.length ? el("ul", { className: "links" }, items) : Format.DASH;
  }

  function directoryTable(caption, rows, nameMember, shareMember, shareLabel, extra) {
    return root.StimmwaageTable.pagedTable({
      caption,
      rows: Model.asArray(rows),
      pageSize: 20,
      columns: [
        { label: nameMember === "institute" ? "Institut" : "Auftraggeber", value: (r) => r[nameMember] },
        ...extra,
        { label: "Beobachtungen", value: (r) => r.observations, format: Format.integer, className: "num" },
        { label: "Zeitraum", value: (r) => `${Format.date(r.first_date)} – ${Format.date(r.last_date)}`, className: "nowrap" },
        { label: "Schreibweisen", value: (r) => r.raw_names },
        { label: shareLabel, value: (r) => Format.sharesInText(r[shareMember]) },
        { label: "Anschrift", value: (r) => r.address },
        { label: "Links", value: links, search: (r) => `${r.website ?? ""} ${r.wikipedia ?? ""}` },
      ],
    });
  }

  W.register({
    id: "directories",
    title: "Institute und Auftraggeber",
    navTitle: "Verzeichnisse",
    render(body, ctx) {
      const institutes = Model.asArray(ctx.instituteDirectory);
      const clients = Model.asArray(ctx.clientDirectory);
      const noteOf = (rows) => rows.find((r) => r && typeof r.note === "string")?.note;
      append(body,
        el("h3", null, "Institute"),
        noteOf(institutes) ? W.note(noteOf(institutes)) : null,
        directoryTable("Institutsverzeichnis", institutes, "institute", "clients_percent", "Auftraggeber (Anteil)", []),
        el("h3", null, "Auftraggeber"),
        noteOf(clients) ? W.note(noteOf(clients)) : null,
        directoryTable("Auftraggeberverzeichnis", clients, "client", "institutes_percent", "Institute (Anteil)",
          [{ label: "Kategorie", value: (r) => r.category }]));
    },
  });
})(window);
