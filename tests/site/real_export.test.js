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
const { openSite, siteAddress, foreignRequests, screenshotSections, SECTIONS } = require("./support/page_session.js");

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
    if (previewServerProgram()) preview = await startPreviewServer(siteDir);
    browser = await launch();
  });

  after(async () => {
    await browser?.close();
    await preview?.close();
    mirror?.stop();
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
        const dir = await screenshotSections(page, `real-export-${mode}`);
        t.diagnostic(`screenshots: ${dir}`);
        console.log(`Screenshots of every section (real export of the mirror, ${mode}): ${dir}`);
      } finally {
        await context.close();
      }
    });
  }
});
