// Where the data come from. From the file system only a script can be read, so the page loads
// "data_bundle.js". Over HTTP it reads the data files themselves: parsing JSON is several times
// faster than compiling the same data as a script, and the first view needs only four of the
// files, so it can be shown before the large rest has arrived. Should any file be missing
// there, the bundle is read after all.
"use strict";
(function (root) {
  // The export writes the bundle next to the page; older layouts kept it in the data folder.
  const BUNDLE_LOCATIONS = ["data_bundle.js", "data/data_bundle.js"];
  const FILES = ["summary.json", "latest_values.json", "poll_values.json", "coalitions_named.json", "pages.json", "institutes.json",
    "institute_directory.json", "client_directory.json", "official_results.json", "changes.json", "status.json",
    "threshold_rules.json", "coalition_rules.json", "data_quality.json", "observation_raw_rows.json"].map((f) => `data/${f}`);
  const FIRST_VIEW_FILES = ["data/summary.json", "data/status.json", "data/pages.json", "data/latest_values.json"];

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = () => resolve();
      script.onerror = () => {
        script.remove();
        reject(new Error(src));
      };
      document.head.appendChild(script);
    });
  }

  async function loadBundle() {
    for (const src of BUNDLE_LOCATIONS) {
      try {
        await loadScript(src);
      } catch (e) {
        continue;
      }
      if (root.STIMMWAAGE_DATA && typeof root.STIMMWAAGE_DATA === "object") return root.STIMMWAAGE_DATA;
    }
    return null;
  }

  function overHttp() {
    return location.protocol === "http:" || location.protocol === "https:";
  }

  async function fetchFiles(names) {
    const data = {};
    for (const name of names) data[name] = fetch(name, { cache: "no-store" });
    for (const name of names) {
      const response = await data[name];
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      data[name] = await response.json();
    }
    return data;
  }

  // {first, all}: promises of the data for the first view and of all data (null when there are none).
  function load() {
    if (!overHttp()) {
      const bundle = loadBundle();
      return { first: bundle, all: bundle };
    }
    let bundle = null;
    const fromBundle = () => (bundle = bundle || loadBundle());
    const first = fetchFiles(FIRST_VIEW_FILES).catch(() => null);
    const all = first.then(async (part) => {
      if (!part) return fromBundle();
      try {
        const rest = await fetchFiles(FILES.filter((f) => !(f in part)));
        const data = {};
        for (const name of FILES) data[name] = name in part ? part[name] : rest[name];
        return data;
      } catch (e) {
        return fromBundle();
      }
    });
    return { first: first.then((part) => part || fromBundle()), all };
  }

  root.StimmwaageLoader = { load, overHttp };
})(window);
