// The watched pages with their state in the page manifest.
"use strict";
(function (root) {
  const { append, el, link } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;


  function isError(page) {
    return typeof page.last_status === "string" && page.last_status.startsWith("ERROR");
  }

  function statusBadge(page) {
    const status = Format.text(page.last_status);
    const kind = isError(page) ? "badge badge-warn" : page.last_status === "baseline" ? "badge" : "badge badge-yes";
    return el("span", { className: kind }, status);
  }

  function pagesTable(rows) {
    return root.StimmwaageTable.pagedTable({
      caption: "Beobachtete Seiten",
      rows,
      pageSize: 30,
      columns: [
        // A page number is a name, not a quantity: 9000, not "9.000".
        { label: "Nr.", value: (p) => p.page_id, format: (v) => (Format.isNumber(v) ? String(v) : Format.DASH), className: "num" },
        { label: "Seite", value: (p) => link(p.url, Format.text(p.title) !== Format.DASH ? p.title : p.url), search: (p) => `${p.title ?? ""} ${p.url ?? ""}` },
        { label: "Art", value: (p) => Format.pageKind(p.kind) },
        { label: "Abgerufen", value: (p) => Format.timeStamp(p.fetched_at), className: "nowrap" },
        { label: "Geprüft", value: (p) => Format.timeStamp(p.last_checked_at), className: "nowrap" },
        { label: "Zuletzt geändert", value: (p) => Format.timeStamp(p.last_changed_at), className: "nowrap" },
        { label: "Aktiv", value: (p) => (p.enabled === false ? "nein" : "ja") },
        { label: "Status", value: statusBadge, search: (p) => p.last_status },
      ],
    });
  }

  W.register({
    id: "pages",
    title: "Beobachtete Seiten",
    navTitle: "Seiten",
    render(body, ctx) {
      const pages = Model.asArray(ctx.pages).filter((p) => p && typeof p === "object");
      const errors = pages.filter(isError);
      const disabled = pages.filter((p) => p.enabled === false);
      append(body, W.note("Alle Seiten, die der letzte Datenlauf gelesen hat, und die Seiten der amtlichen Ergebnisse, jede mit dem Stand der letzten Prüfung. Seiten ohne Prüfzeit vergleicht der Monitor nicht bei jeder Prüfung (etwa Verzeichnisseiten ohne Umfragetabelle)."),
        W.figures([
        ["Beobachtete Seiten", Format.integer(pages.length)],
        ["mit Abruffehler", Format.integer(errors.length)],
        ["abgeschaltet", Format.integer(disabled.length)],
        ["Letzte Prüfung", Format.timeStamp(Model.latestCheck(pages))],
      ]));
      W.chosenView(body, "Anzeigen", [
        { value: "all", label: "Alle Seiten" },
        { value: "errors", label: "Nur Seiten mit Abruffehler" },
        { value: "changed", label: "Nur schon einmal geänderte Seiten" },
      ], (holder, which) => {
        const rows = which === "errors" ? errors : which === "changed" ? pages.filter((p) => p.last_changed_at) : pages;
        holder.appendChild(pagesTable(rows));
      });
    },
  });
})(window);
