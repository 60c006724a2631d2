// Tables: a paged table that shows one page of its rows at a time, with a search field and
// sortable columns, so that tables of hundreds of thousands of records cost no more to show
// than their first page; sorting for tables built whole; and the scroll container that says
// when a table is wider than the screen.
"use strict";
(function (root) {
  const { el, clear } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;

  const collator = new Intl.Collator("de", { numeric: true, sensitivity: "base" });

  function cellContent(column, row) {
    const value = column.value(row);
    if (value instanceof Node) return value;
    return column.format ? column.format(value) : Format.text(value);
  }

  function plain(v) {
    return v instanceof Node ? v.textContent : v === null || v === undefined ? "" : String(v);
  }

  function searchText(columns, row) {
    return columns.map((c) => plain(c.search ? c.search(row) : c.value(row))).join(" ").toLowerCase();
  }

  // Numbers before texts, empty values always last; texts in German order.
  function compareKeys(a, b) {
    const emptyA = a === null || a === undefined || a === "", emptyB = b === null || b === undefined || b === "";
    if (emptyA || emptyB) return emptyA === emptyB ? 0 : emptyA ? 1 : -1;
    if (typeof a === "number" && typeof b === "number") return a - b;
    return collator.compare(String(a), String(b));
  }

  function sortKey(column, row) {
    if (column.sort) return column.sort(row);
    const v = column.value(row);
    return v instanceof Node ? v.textContent : v;
  }

  // A header cell that sorts its column: first ascending, then descending. aria-sort says how.
  function sortHeader(th, label, onSort) {
    const button = el("button", { type: "button", className: "sort-button", title: "Nach dieser Spalte sortieren" }, label,
      el("span", { className: "sort-mark", "aria-hidden": "true" }));
    button.addEventListener("click", () => {
      const direction = th.getAttribute("aria-sort") === "ascending" ? "descending" : "ascending";
      for (const other of th.parentNode.children) other.removeAttribute("aria-sort");
      th.setAttribute("aria-sort", direction);
      onSort(direction === "ascending" ? 1 : -1);
    });
    th.appendChild(button);
    return th;
  }

  // The container of a table that may be wider than the screen: it scrolls sideways, shades
  // the edge where more columns hide, and says so in a line above the table.
  function scrollBox(table, label) {
    const cue = el("p", { className: "scroll-cue", hidden: true }, "Die Tabelle ist breiter als die Anzeige: seitlich wischen oder scrollen →");
    const box = el("div", { className: "table-scroll", tabindex: "0", role: "region", "aria-label": label || "Tabelle" }, table);
    const wrapper = el("div", { className: "table-box" }, cue, box);
    const update = () => {
      const wide = box.scrollWidth > box.clientWidth + 1;
      cue.hidden = !wide;
      wrapper.classList.toggle("is-wide", wide);
      wrapper.classList.toggle("at-end", box.scrollLeft + box.clientWidth >= box.scrollWidth - 1);
    };
    box.addEventListener("scroll", update, { passive: true });
    if (root.ResizeObserver) new ResizeObserver(update).observe(box);
    requestAnimationFrame(update);
    return wrapper;
  }

  // Sorting for a table whose rows are all in the page. Rows for which keep(tr) holds stay at
  // the foot (an election result below the polls). A cell's data-sort holds its sort key.
  function sortable(table, { keep = () => false } = {}) {
    const headRow = table.tHead && table.tHead.rows[0];
    const body = table.tBodies[0];
    if (!headRow || !body) return table;
    [...headRow.cells].forEach((th, index) => {
      const label = [...th.childNodes];
      clear(th);
      sortHeader(th, label, (direction) => {
        const rows = [...body.rows];
        const fixed = rows.filter(keep);
        const moving = rows.filter((r) => !keep(r));
        const key = (tr) => {
          const cell = tr.cells[index];
          if (!cell) return null;
          if (cell.dataset.sort !== undefined) return cell.dataset.sort === "" ? null : Number.isNaN(+cell.dataset.sort) ? cell.dataset.sort : +cell.dataset.sort;
          const t = cell.textContent.trim();
          return t === Format.DASH ? null : t;
        };
        moving.sort((a, b) => {
          const ka = key(a), kb = key(b);
          const empty = ka === null || kb === null;
          return empty ? compareKeys(ka, kb) : direction * compareKeys(ka, kb);
        });
        for (const r of [...moving, ...fixed]) body.appendChild(r);
      });
    });
    table.classList.add("sortable");
    return table;
  }

  // columns: [{label, value(row) -> text|number|Node, format?(value), className?, search?(row), sort?(row)}]
  function pagedTable({ caption, columns, rows, pageSize = 25, searchable = true, empty = "Keine Einträge.", id, className }) {
    const all = Array.isArray(rows) ? rows : [];
    let ordered = all;
    let shown = all;
    let query = "";
    let page = 0;
    let searchIndex = null;
    const wrapper = el("div", { className: "paged-table", id });
    const status = el("p", { className: "table-status", "aria-live": "polite" });
    const body = el("tbody");
    const prev = el("button", { type: "button", className: "pager-prev", onclick: () => go(page - 1) }, "Zurück");
    const next = el("button", { type: "button", className: "pager-next", onclick: () => go(page + 1) }, "Weiter");

    const head = el("thead", null, el("tr", null, columns.map((c, i) =>
      sortHeader(el("th", { scope: "col", className: c.className }), c.label, (direction) => sortBy(i, direction)))));
    const table = el("table", { className: ["sortable", className].filter(Boolean).join(" ") }, caption ? el("caption", null, caption) : null, head, body);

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
        ? Format.counted(shown.length, "Eintrag", "Einträge")
        : `Einträge ${Format.integer(page * pageSize + 1)}–${Format.integer(Math.min(shown.length, (page + 1) * pageSize))} von ${Format.integer(shown.length)} · Seite ${Format.integer(page + 1)} von ${Format.integer(pages)}`;
      prev.disabled = page === 0;
      next.disabled = page >= pages - 1;
      pager.hidden = pages <= 1;
    }

    function go(target) {
      page = target;
      render();
    }

    function applyFilter() {
      const q = query.trim().toLowerCase();
      if (!q) {
        shown = ordered;
      } else {
        searchIndex = searchIndex || new Map(all.map((row) => [row, searchText(columns, row)]));
        shown = ordered.filter((row) => searchIndex.get(row).includes(q));
      }
    }

    function sortBy(index, direction) {
      const column = columns[index];
      const keyed = all.map((row, i) => ({ row, i, key: sortKey(column, row) }));
      keyed.sort((a, b) => {
        const emptyA = a.key === null || a.key === undefined || a.key === "", emptyB = b.key === null || b.key === undefined || b.key === "";
        const c = emptyA || emptyB ? compareKeys(a.key, b.key) : direction * compareKeys(a.key, b.key);
        return c || a.i - b.i;
      });
      ordered = keyed.map((k) => k.row);
      applyFilter();
      page = 0;
      render();
    }

    const pager = el("div", { className: "pager" }, prev, next);
    if (searchable && all.length > pageSize) {
      let timer = null;
      const input = el("input", { type: "search", placeholder: "Suchen …", "aria-label": `${caption || "Tabelle"} durchsuchen` });
      input.addEventListener("input", () => {
        clearTimeout(timer);
        timer = setTimeout(() => {
          query = input.value;
          applyFilter();
          page = 0;
          render();
        }, 150);
      });
      wrapper.appendChild(el("div", { className: "table-tools" }, input));
    }
    wrapper.append(scrollBox(table, caption), el("div", { className: "table-footer" }, status, pager));
    render();
    return wrapper;
  }

  root.StimmwaageTable = { pagedTable, sortable, scrollBox, compareKeys };
})(window);
