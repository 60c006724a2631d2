// The publish log ("publish-log.json" beside the page), readable over HTTP only.
"use strict";
(function (root) {
  const { el, clear, link } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;
  const W = root.StimmwaageWidgets;

  const TRIGGERS = { auto: "automatisch", manual: "von Hand" };
  const STATUS = { ok: "ok", verify_failed: "Prüfung mit Abweichungen", error: "Fehler" };

  // Logs published before the copies left out the local paths still name them in their texts.
  function withoutFolders(entry, text) {
    if (typeof text !== "string" || text === "") return text;
    let out = text;
    for (const folder of [entry.target, entry.source]) {
      if (typeof folder === "string" && /^(\/|[A-Za-z]:[\\/])/.test(folder)) out = out.split(folder.replace(/[\\/]+$/, "")).join(Format.folderName(folder));
    }
    return out;
  }

  function logTable(entries) {
    return root.StimmwaageTable.pagedTable({
      caption: "Veröffentlichungsprotokoll",
      rows: entries,
      pageSize: 25,
      columns: [
        { label: "Zeitpunkt", value: (e) => Format.timeStamp(e.published_at), className: "nowrap" },
        { label: "Auslöser", value: (e) => TRIGGERS[e.trigger] || e.trigger },
        { label: "Status", value: (e) => el("span", { className: e.status === "ok" ? "badge badge-yes" : "badge badge-warn" }, STATUS[e.status] || Format.text(e.status)),
          search: (e) => e.status },
        { label: "Meldung", value: (e) => withoutFolders(e, e.message) },
        { label: "Ziel", value: (e) => Format.folderName(e.target) },
        { label: "Dateien", value: (e) => e.files, format: Format.integer, className: "num" },
        { label: "Größe", value: (e) => e.bytes, format: Format.bytes, className: "num" },
        { label: "Entfernt", value: (e) => e.removed, format: Format.integer, className: "num" },
        { label: "Spiegel", value: (e) => e.mirror },
        { label: "Fehlgeschlagene Prüfungen", value: (e) => Model.asArray(e.failed_checks).join(", ") },
        { label: "Fehler", value: (e) => withoutFolders(e, e.error) },
        { label: "Öffentlich", value: (e) => (e.public_url ? link(e.public_url, "öffnen") : Format.DASH), search: (e) => e.public_url },
      ],
    });
  }

  W.register({
    id: "publish",
    title: "Veröffentlichungen",
    render(body, ctx) {
      const holder = el("div", null, el("p", { className: "loading" }, "Protokoll wird gelesen …"));
      body.appendChild(holder);
      ctx.publishLog().then((result) => {
        clear(holder);
        if (result.unavailable) {
          holder.appendChild(W.note("Das Veröffentlichungsprotokoll („publish-log.json“) lässt sich nur über den Vorschau-Server des Monitors oder auf der veröffentlichten Seite lesen, nicht beim Öffnen der Seite aus dem Dateisystem."));
          return;
        }
        const entries = Model.asArray(Model.asObject(result.value).entries).filter((e) => e && typeof e === "object");
        if (result.missing || !entries.length) {
          holder.appendChild(W.note("Noch keine Veröffentlichung."));
          return;
        }
        const latest = entries[0];
        holder.appendChild(W.figures([
          ["Letzte Veröffentlichung", Format.timeStamp(latest.published_at)],
          ["Status", STATUS[latest.status] || Format.text(latest.status)],
          ["Ziel", Format.folderName(latest.target)],
          ["Öffentliche Adresse", latest.public_url ? link(latest.public_url, latest.public_url) : Format.DASH],
        ]));
        holder.appendChild(logTable(entries));
        holder.dataset.loaded = "true";
      });
    },
  });
})(window);
