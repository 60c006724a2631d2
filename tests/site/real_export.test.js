// The site on a real export: the scraper reads the local mirror of the polling site, the cache
// program prepares its stores and exports the data files and the bundle, and the site
// shows them from the file system and from the monitor's preview server. The programs come
// from the build (CTest names them); without them the test is skipped.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const readline = require("node:readline");
const { spawn, execFile } = require("node:child_process");
const { promisify } = require("node:util");
const { launch } = require("./support/browser.js");
const { outputDir, SOURCE_SITE } = require("./support/site_root.js");
const { previewServerProgram, startPreviewServer } = require("./support/preview_server.js");
const { openSite, siteAddress, foreignRequests, screenshotSections, phoneLayoutFaults, SECTIONS } = require("./support/page_session.js");

const run = promisify(execFile);
const SOURCE_DIR = path.dirname(SOURCE_SITE);
const PROGRAMS = ["STIMMWAAGE_MIRROR", "STIMMWAAGE_SCRAPER", "STIMMWAAGE_CACHE_PROGRAM"];
const missing = PROGRAMS.filter((name) => !process.env[name]);

function startMirror() {
  const child = spawn(process.env.STIMMWAAGE_MIRROR, ["--root", path.join(SOURCE_DIR, "tests/data/mirror")], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    readline.createInterface({ input: child.stdout }).once("line", (url) => resolve({ url: url.trim(), stop: () => child.kill("SIGTERM") }));
  });
}

describe("site on a real export of the local mirror", { skip: missing.length ? `missing ${missing.join(", ")}` : false }, () => {
  let browser, mirror, preview, root, siteDir, data;

  before(async () => {
    mirror = await startMirror();
    root = outputDir("real-export");
    fs.rmSync(root, { recursive: true, force: true });
    fs.mkdirSync(root, { recursive: true });
    const env = { ...process.env, STIMMWAAGE_BASE_URL: mirror.url };
    const options = { cwd: root, env, timeout: 240000, maxBuffer: 16 * 1024 * 1024 };
    await run(process.env.STIMMWAAGE_SCRAPER, [], options);
    // The cache program's start prepares the stores and runs the export, as the monitor does.
    await run(process.env.STIMMWAAGE_CACHE_PROGRAM, ["--root", root, "--resources", SOURCE_DIR], options);
    siteDir = path.join(root, "site");
    const read = (name) => JSON.parse(fs.readFileSync(path.join(siteDir, "data", name), "utf8"));
    data = { summary: read("summary.json"), latest: read("latest_values.json"), pages: read("pages.json"), changes: read("changes.json") };
    // Two data changes in the log, as a check would have written them, and the export again.
    const logPath = path.join(root, "cache", "change_log.json");
    const log = JSON.parse(fs.readFileSync(logPath, "utf8"));
    const newest = data.latest.find((v) => v.election_type === "landtag" && v.row_kind === "poll" && v.publication_date);
    log.entries.unshift(
      { detected_at: "2026-01-02T10:00:00Z", type: "coalition_majority_flip", title: "Mehrheit gekippt: Rot-Gruen-Rot", url: "",
        election_type: "bundestag", jurisdiction: "Deutschland", publication_date: "2026-01-01", institute: "Forsa", details: "46.0%/349 Sitze -> 44.5%/312 Sitze" },
      { detected_at: "2026-01-01T10:00:00Z", type: "new_observation", title: `Neue Beobachtung: landtag ${newest.jurisdiction} ${newest.publication_date}`,
        url: newest.url, election_type: "landtag", jurisdiction: newest.jurisdiction, publication_date: newest.publication_date,
        institute: newest.institute, details: "", new_values: { GRUENE: 13, SPD: 20 } });
    fs.writeFileSync(logPath, JSON.stringify(log, null, 2));
    await run(process.env.STIMMWAAGE_CACHE_PROGRAM, ["--root", root, "--resources", SOURCE_DIR, "export"], options);
    data.changes = read("changes.json");
    if (previewServerProgram()) preview = await startPreviewServer(siteDir);
    browser = await launch();
  });

  after(async () => {
    await browser?.close();
    await preview?.close();
    mirror?.stop();
  });

  it("offers the export's download tables and its feed from the page", async (t) => {
    if (!preview) {
      t.skip("no preview server program");
      return;
    }
    const { page, context } = await openSite(browser, preview.url);
    try {
      const fetchText = (href) => page.evaluate(async (h) => (await fetch(h)).text(), href);
      // RFC 4180 fields: quoted ones may hold commas and doubled quotes (no line breaks here).
      const csv = (text) => text.trim().split(/\r?\n/).map((line) =>
        [...line.matchAll(/(?:^|,)(?:"((?:[^"]|"")*)"|([^,]*))/g)].map((f) => (f[1] !== undefined ? f[1].replace(/""/g, '"') : f[2])));
      const hrefOf = (label) => page.getAttribute(`#overview a:text-is("${label}")`, "href");

      // The newest poll of every institute: the Bundestag's first row is the site's first row.
      const [head, ...polls] = csv(await fetchText(await hrefOf("Neueste Umfragen (CSV)")));
      assert.deepEqual(head.slice(0, 6), ["election_type", "jurisdiction", "parliament", "institute", "client", "publication_date"]);
      const federal = polls.filter((r) => r[0] === "bundestag" && r[1] === "Deutschland");
      assert.ok(federal.length > 0);
      const firstRow = await page.locator("#latest-bundestag-deutschland tbody tr").first().innerText();
      const [y, m, d] = federal[0][5].split("-");
      assert.ok(firstRow.startsWith(`${federal[0][3]}\t`), `${firstRow} / ${federal[0]}`);
      assert.ok(firstRow.includes(`${d}.${m}.${y}`));
      const institutes = new Set(federal.map((r) => r[3]));
      assert.equal(institutes.size, new Set(federal.map((r) => `${r[3]}|${r[5]}`)).size, "one poll per institute");

      // The average of the last day agrees with the site's table of that day.
      const [averageHead, ...averages] = csv(await fetchText(await hrefOf("Umfragedurchschnitt (CSV)")));
      assert.deepEqual(averageHead, ["election_type", "jurisdiction", "parliament", "date", "party", "average", "institutes"]);
      const federalAverage = averages.filter((r) => r[0] === "bundestag" && r[1] === "Deutschland");
      const lastDay = federalAverage[federalAverage.length - 1][3];
      const cdu = federalAverage.find((r) => r[3] === lastDay && r[4] === "CDU/CSU");
      await page.click("#section-nav a[href='#trends']");
      await page.waitForSelector("#trends .average-table");
      const rows = await page.locator("#trends .average-table tbody tr").allInnerTexts();
      const shown = (Math.round(Number(cdu[5]) * 10) / 10).toLocaleString("de-DE", { minimumFractionDigits: 1, maximumFractionDigits: 1 });
      // The trend's two columns follow the average's.
      assert.ok(rows.some((r) => r.startsWith(`CDU/CSU\t${shown} %\t${cdu[6]}\t`)), `${rows.join(" | ")} / ${cdu}`);

      // The feed: linked from the page head, valid XML in the Atom namespace, the data changes newest first.
      assert.equal(await page.getAttribute("link[rel='alternate'][type='application/atom+xml']", "href"), "feed.xml");
      const feed = await page.evaluate(async () => {
        const doc = new DOMParser().parseFromString(await (await fetch("feed.xml")).text(), "application/xml");
        const atom = "http://www.w3.org/2005/Atom";
        const entries = [...doc.getElementsByTagNameNS(atom, "entry")];
        return { error: doc.getElementsByTagName("parsererror").length, root: doc.documentElement.namespaceURI,
          titles: entries.map((e) => e.getElementsByTagNameNS(atom, "title")[0].textContent),
          ids: entries.map((e) => e.getElementsByTagNameNS(atom, "id")[0].textContent) };
      });
      assert.equal(feed.error, 0);
      assert.equal(feed.root, "http://www.w3.org/2005/Atom");
      assert.equal(feed.titles[0], "Mehrheit gekippt: Rot-Grün-Rot (Bundestag, 01.01.2026)");
      assert.match(feed.titles[1], /^Neue Beobachtung: Landtag /);
      assert.equal(feed.titles.length, 2, "only data changes");
      assert.equal(new Set(feed.ids).size, 2);
    } finally {
      await context.close();
    }
  });

  it("fits a phone with the mirror's wide tables and long texts", async () => {
    const { page, context } = await openSite(browser, siteAddress("file", siteDir, preview), { viewport: { width: 390, height: 844 } });
    try {
      const layout = await phoneLayoutFaults(page);
      assert.deepEqual(layout.wide, [], "nothing but a scrollable table is wider than the screen");
      assert.deepEqual(layout.uncued, [], "every table that scrolls says so");
      assert.deepEqual(layout.tall, [], "no table row is taller than 200 px");
    } finally {
      await context.close();
    }
  });

  for (const mode of ["file", "preview"]) {
    it(`shows the mirror's data in every section (${mode})`, async (t) => {
      if (mode === "preview" && !preview) {
        t.skip("no preview server program");
        return;
      }
      const { page, context, record } = await openSite(browser, siteAddress(mode, siteDir, preview));
      try {
        for (const id of SECTIONS) assert.equal(await page.getAttribute(`#${id}`, "data-rendered"), "true", id);
        const values = data.summary.counts.values;
        assert.ok(values > 0, "the mirror gave values");
        assert.match(await page.locator("#overview").innerText(), new RegExp(`Werte\\s+${values.toLocaleString("de-DE").replace(/\./g, "\\.")}`));
        // The newest federal poll of the export heads the Bundestag table.
        const newest = data.latest.find((v) => v.election_type === "bundestag" && v.jurisdiction === "Deutschland" && v.row_kind === "poll" && v.publication_date);
        const [y, m, d] = newest.publication_date.split("-");
        assert.match((await page.locator("#latest-bundestag-deutschland tbody tr").first().innerText()), new RegExp(`^${newest.institute}\\t.*${d}\\.${m}\\.${y}`));
        assert.ok(await page.locator("#trends canvas").count() > 0);
        assert.ok(await page.locator("#coalitions article").count() > 0);
        assert.ok(await page.locator("#official tbody tr").count() > 0);
        assert.ok(await page.locator("#directories tbody tr").count() > 0);
        assert.ok(await page.locator("#quality tbody tr").count() > 0);
        assert.match(await page.locator("#pages .table-status").innerText(), new RegExp(`von ${data.pages.length}\\b|^${data.pages.length} Einträge`));
        assert.equal(await page.locator("#changes tbody tr").count(), data.changes.entries.length);
        assert.deepEqual(foreignRequests(record, mode, preview), []);
        assert.deepEqual(record.errors.filter((e) => !/^HTTP 404: .*\/publish-log\.json$/.test(e)), []);
        for (const width of [1440, 390]) {
          await page.setViewportSize({ width, height: 900 });
          const dir = await screenshotSections(page, `real-export-${mode}-${width}`);
          t.diagnostic(`screenshots: ${dir}`);
          console.log(`Screenshots of every section (real export of the mirror, ${mode}, ${width} px): ${dir}`);
        }
      } finally {
        await context.close();
      }
    });
  }
});
