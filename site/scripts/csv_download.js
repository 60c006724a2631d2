// CSV files of tables the page computes itself, in the form of the site's other download
// tables: UTF-8, comma-separated, a point as decimal mark, ISO dates, party codes, one line end
// (LF) per record. Built in the browser when the button is pressed and handed over as a file.
"use strict";
(function (root) {
  // A text field that a spreadsheet would read as a formula gets a leading apostrophe.
  const FORMULA_START = /^[=+\-@\t\r]/;

  function field(value) {
    if (value === null || value === undefined) return "";
    if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
    let text = String(value);
    if (FORMULA_START.test(text)) text = `'${text}`;
    return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
  }

  // header: column names; rows: arrays of texts, numbers or null.
  function csvText(header, rows) {
    return [header, ...rows].map((r) => r.map(field).join(",")).join("\n") + "\n";
  }

  // A button that saves csvText(...make()) as the file name that name() gives when pressed;
  // make() returns {header, rows} and runs only then.
  function downloadButton(label, name, make) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "download-button";
    button.textContent = label;
    button.addEventListener("click", () => {
      const { header, rows } = make();
      const url = URL.createObjectURL(new Blob([csvText(header, rows)], { type: "text/csv;charset=utf-8" }));
      const a = document.createElement("a");
      a.href = url;
      a.download = name();
      a.hidden = true;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    });
    return button;
  }

  const api = { csvText, downloadButton };
  root.StimmwaageCsv = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
