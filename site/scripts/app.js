// Lays out the sections and renders each one when it is first needed: the overview and the
// latest polls as soon as their data are there, the others once all data are loaded, when they
// come near the screen, when their anchor is opened, or when the browser is idle.
"use strict";
(function (root) {
  const { el, clear } = root.StimmwaageDom;
  const Model = root.StimmwaageModel;

  const FIRST_VIEW = ["overview", "latest"];

  // Over HTTP the page can read files beside it; from the file system it only has the bundle.
  async function fetchJson(path) {
    if (!root.StimmwaageLoader.overHttp()) return { unavailable: true };
    try {
      const response = await fetch(path, { cache: "no-store" });
      if (!response.ok) return { missing: true, status: response.status };
      return { value: await response.json() };
    } catch (e) {
      return { missing: true, error: String(e && e.message ? e.message : e) };
    }
  }

  function memo(compute) {
    let done = false, value;
    return () => {
      if (!done) { value = compute(); done = true; }
      return value;
    };
  }

  function makeContext(data) {
    const member = (name, fallback) => {
      const value = data[`data/${name}`];
      if (Array.isArray(fallback)) return Array.isArray(value) ? value : fallback;
      return value && typeof value === "object" && !Array.isArray(value) ? value : fallback;
    };
    const ctx = {
      summary: member("summary.json", {}),
      latestValues: member("latest_values.json", []),
      pollValues: member("poll_values.json", []),
      coalitions: member("coalitions_named.json", []),
      pages: member("pages.json", []),
      institutes: member("institutes.json", []),
      instituteDirectory: member("institute_directory.json", []),
      clientDirectory: member("client_directory.json", []),
      officialResults: member("official_results.json", []),
      changes: member("changes.json", {}),
      status: member("status.json", {}),
      thresholdRules: data["data/threshold_rules.json"],
      coalitionRules: data["data/coalition_rules.json"],
      dataQuality: member("data_quality.json", {}),
      rawRows: member("observation_raw_rows.json", {}),
    };
    ctx.latestPolls = memo(() => Model.latestPollsByParliament(ctx.latestValues));
    ctx.trendScopes = memo(() => Model.trendScopes(ctx.pollValues));
    ctx.latestCoalitions = memo(() => Model.coalitionsOfLatestPolls(ctx.coalitions));
    ctx.qualityChecks = memo(() => Model.qualityChecks(ctx.institutes, ctx.latestValues));
    ctx.publishLog = memo(() => fetchJson("publish-log.json"));
    ctx.liveStatus = memo(() => fetchJson("data/status.json"));
    return ctx;
  }

  function showMessage(title, text) {
    const main = document.getElementById("main");
    clear(main);
    main.appendChild(el("section", { className: "message", role: "alert" }, el("h2", null, title), el("p", null, text)));
    document.body.dataset.state = "no-data";
  }

  function buildLayout(sections) {
    const nav = document.getElementById("section-nav");
    const main = document.getElementById("main");
    clear(main);
    clear(nav);
    const list = el("ul");
    const holders = new Map();
    for (const section of sections) {
      list.appendChild(el("li", null, el("a", { href: `#${section.id}` }, section.navTitle || section.title)));
      const body = el("div", { className: "section-body" }, el("p", { className: "loading" }, "Wird aufbereitet …"));
      const node = el("section", { id: section.id, "aria-labelledby": `${section.id}-title`, tabindex: "-1" },
        el("h2", { id: `${section.id}-title` }, section.title), body);
      main.appendChild(node);
      holders.set(section.id, { section, node, body, rendered: false });
    }
    nav.appendChild(list);
    // On a phone the menu folds behind a button in the header, which stays at the top.
    const header = nav.closest(".site-header");
    if (header && !header.querySelector(".nav-toggle")) {
      const toggle = el("button", { type: "button", className: "nav-toggle", "aria-expanded": "false", "aria-controls": "section-nav" }, "☰ Abschnitte");
      toggle.addEventListener("click", () => {
        const open = !header.classList.contains("nav-open");
        header.classList.toggle("nav-open", open);
        toggle.setAttribute("aria-expanded", String(open));
      });
      nav.addEventListener("click", (e) => {
        if (e.target.closest("a")) {
          header.classList.remove("nav-open");
          toggle.setAttribute("aria-expanded", "false");
        }
      });
      header.insertBefore(toggle, nav);
    }
    return holders;
  }

  function start(part, all) {
    const sections = root.StimmwaageSections || [];
    const ctx = makeContext(part);
    const holders = buildLayout(sections);
    let complete = false;

    function render(id) {
      const holder = holders.get(id);
      if (!holder || holder.rendered || (!complete && !FIRST_VIEW.includes(id))) return;
      holder.rendered = true;
      clear(holder.body);
      try {
        holder.section.render(holder.body, ctx);
      } catch (e) {
        clear(holder.body);
        holder.body.appendChild(el("p", { className: "error", role: "alert" },
          `Dieser Abschnitt konnte nicht aufbereitet werden: ${e && e.message ? e.message : e}`));
      }
      holder.node.dataset.rendered = "true";
    }

    function openHash() {
      const id = decodeURIComponent(location.hash.slice(1));
      if (!id) return;
      const sectionId = holders.has(id) ? id : id.split("-")[0];
      if (!holders.has(sectionId)) return;
      // Everything above the target first, so that nothing rendered later pushes it away.
      for (const key of holders.keys()) {
        render(key);
        if (key === sectionId) break;
      }
      const target = document.getElementById(id);
      if (target) {
        target.scrollIntoView();
        if (holders.has(id)) target.focus({ preventScroll: true });
      }
    }

    for (const id of FIRST_VIEW) render(id);
    document.body.dataset.state = "ready";
    performance.mark("stimmwaage-first-view");
    openHash();

    all.then((data) => {
      if (!data) {
        for (const holder of holders.values()) {
          if (holder.rendered) continue;
          clear(holder.body);
          holder.body.appendChild(el("p", { className: "error", role: "alert" }, "Die übrigen Daten konnten nicht geladen werden. Bitte die Seite neu laden."));
        }
        return;
      }
      Object.assign(ctx, makeContext(data));
      complete = true;
      performance.mark("stimmwaage-all-data");
      openHash();
      root.addEventListener("hashchange", openHash);
      renderLater(holders, render);
    });
    root.addEventListener("beforeprint", () => render("latest"));
  }

  // Sections near the screen are rendered before they scroll in; the rest follows in idle
  // time, one section per idle period, so that the page stays responsive.
  function renderLater(holders, render) {
    const observer = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (entry.isIntersecting) {
          render(entry.target.id);
          observer.unobserve(entry.target);
        }
      }
    }, { rootMargin: "800px 0px" });
    for (const holder of holders.values()) if (!holder.rendered) observer.observe(holder.node);
    const idle = root.requestIdleCallback || ((fn) => setTimeout(fn, 50));
    const step = () => {
      const next = [...holders.values()].find((h) => !h.rendered);
      if (!next) {
        document.body.dataset.complete = "true";
        return;
      }
      render(next.section.id);
      idle(step);
    };
    idle(step);
  }

  async function main() {
    const { first, all } = root.StimmwaageLoader.load();
    const part = await first;
    performance.mark("stimmwaage-bundle-loaded");
    if (!part) {
      showMessage("Keine Auswertungsdaten gefunden",
        "Die Datei „data_bundle.js“ fehlt oder ist unvollständig. Sie entsteht, sobald Stimmwaage Monitor die Website-Daten " +
        "exportiert (beim Start und nach jeder Prüfung). Bitte den Monitor starten oder „Jetzt prüfen“ wählen und die Seite neu laden.");
      return;
    }
    start(part, all);
  }

  root.StimmwaageApp = { makeContext };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", main);
  else main();
})(window);
