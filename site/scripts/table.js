// A table that shows one page of its rows at a time, with a search field, so that tables of
// hundreds of thousands of records cost no more to show than their first page.
"use strict";
(function (root) {
  const { el, clear } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;

  function cellContent(column, row) {
    const value = column.value(row);
    if (value instanceof Node) return value;
    return column.format ? column.format(value) : Format.text(value);
  }

  function searchText(columns, row) {
    return columns
      .map((c) => {
        const v = c.search ? c.search(row) : c.value(row);
        return v instanceof Node ? v.textContent : v === null || v === undefined ? "" : String(v);
      })
      .join(" ")
      .toLowerCase();
  }

  // columns: [{label, value(row) -> text|number|Node, format?(value), className?, search?(row)}]
  function pagedTable({ caption, columns, rows, pageSize = 25, searchable = true, empty = "Keine Einträge.", id }) {
    const all = Array.isArray(rows) ? rows : [];
    let shown = all;
    let page = 0;
    let searchIndex = null;
    const wrapper = el("div", { className: "paged-table", id });
    const status = el("p", { className: "table-status", "aria-live": "polite" });
    const body = el("tbody");
    const prev = el("button", { type: "button", className: "pager-prev", onclick: () => go(page - 1) }, "Zurück");
    const next = el("button", { type: "button", className: "pager-next", onclick: () => go(page + 1) }, "Weiter");

    const head = el("thead", null, el("tr", null, columns.map((c) => el("th", { scope: "col", className: c.className }, c.label))));
    const table = el("table", null, caption ? el("caption", null, caption) : null, head, body);
    const scroller = el("div", { className: "table-scroll", tabindex: "0", role: "region", "aria-label": caption || "Tabelle" }, table);

    function render() {
      clear(body);
      const pages = Math.max(1, Math.ceil(shown.length / pageSize));
      page = Math.min(Math.max(0, page), pages - 1);
      const slice = shown.slice(page * pageSize, (page + 1) * pageSize);
      for (const row of slice) {
        body.appendChild(el("tr", null, columns.map((c) => el("td", { className: c.className }, cellContent(c, row)))));
      }
      if (slice.length === 0) body.appendChild(el("tr", null, el("td", { colspan: String(columns.length), className: "empty" }, empty)));
      status.textContent = shown.length <= pageSize
        ? `${Format.integer(shown.length)} ${shown.length === 1 ? "Eintrag" : "Einträge"}`
        : `Einträge ${Format.integer(page * pageSize + 1)}–${Format.integer(Math.min(shown.length, (page + 1) * pageSize))} von ${Format.integer(shown.length)} · Seite ${page + 1} von ${pages}`;
      prev.disabled = page === 0;
      next.disabled = page >= pages - 1;
      pager.hidden = pages <= 1;
    }

    function go(target) {
      page = target;
      render();
    }

    function filter(query) {
      const q = query.trim().toLowerCase();
      if (!q) {
        shown = all;
      } else {
        searchIndex = searchIndex || all.map((row) => searchText(columns, row));
        shown = all.filter((row, i) => searchIndex[i].includes(q));
      }
      page = 0;
      render();
    }

    const pager = el("div", { className: "pager" }, prev, next);
    if (searchable && all.length > pageSize) {
      let timer = null;
      const input = el("input", { type: "search", placeholder: "Suchen …", "aria-label": `${caption || "Tabelle"} durchsuchen` });
      input.addEventListener("input", () => {
        clearTimeout(timer);
        timer = setTimeout(() => filter(input.value), 150);
      });
      wrapper.appendChild(el("div", { className: "table-tools" }, input));
    }
    wrapper.append(scroller, el("div", { className: "table-footer" }, status, pager));
    render();
    return wrapper;
  }

  root.StimmwaageTable = { pagedTable };
})(window);
