// The site with a generated bundle of tens of megabytes, from the file system and over HTTP:
// every section still renders, tables show one page of their rows, the chart draws a thinned
// selection. How fast it renders is measured by bench/site_first_view.js, not here.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch } = require("./support/browser.js");
const { makeSiteRoot } = require("./support/site_root.js");
const { serve } = require("./support/static_server.js");
const { generateBundle } = require("./support/generate_bundle.js");
const { bundleText } = require("./support/bundle_text.js");
const { openSite, siteAddress, foreignRequests, screenshotSections, SECTIONS } = require("./support/page_session.js");

const BUNDLE_BYTES = 30 * 1024 * 1024;

describe("site with a large generated bundle", () => {
  let browser, server, siteDir, bundle;

  before(async () => {
    bundle = generateBundle(BUNDLE_BYTES);
    siteDir = makeSiteRoot("large", { bundle });
    server = await serve(siteDir);
    browser = await launch();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("is a bundle of tens of megabytes", () => {
    const size = Buffer.byteLength(bundleText(bundle));
    assert.ok(size >= BUNDLE_BYTES * 0.9, `bundle of ${size} bytes`);
  });

  for (const mode of ["file", "server"]) {
    it(`renders every section with its data (${mode})`, async (t) => {
      const { page, context, record } = await openSite(browser, siteAddress(mode, siteDir, server));
      try {
        for (const id of SECTIONS) assert.equal(await page.getAttribute(`#${id}`, "data-rendered"), "true", id);
        const values = bundle["data/latest_values.json"].length;
        assert.match(await page.locator("#overview").innerText(), new RegExp(`Werte\\s+${values.toLocaleString("de-DE").replace(/\./g, "\\.")}`));
        assert.equal(await page.locator("#latest article.parliament").count(), 18, "Bundestag, Europe and sixteen states");
        assert.ok(await page.locator("#latest-bundestag-deutschland tbody tr").count() >= 5);
        assert.ok(await page.locator("#trends canvas").count() > 0);
        await page.click("#trends button:text-is('Gesamter Zeitraum')");
        assert.match(await page.locator("#trends").innerText(), /gleichmäßig ausgedünnte Auswahl/, "twenty years of days are thinned");
        assert.equal(await page.locator("#coalitions article").count(), 18);
        assert.equal(await page.locator("#changes tbody tr").count(), 50, "one page of the change log");
        assert.match(await page.locator("#changes .table-status").innerText(), /Einträge 1–50 von 500/);
        await page.click("#changes .pager-next");
        assert.match(await page.locator("#changes .table-status").innerText(), /Einträge 51–100 von 500 · Seite 2 von 10/);
        assert.match(await page.locator("#pages .table-status").innerText(), /von 300/);
        await page.fill("#pages input[type='search']", "Umfrageseite 299");
        await page.waitForFunction(() => /^1 Eintrag$/.test(document.querySelector("#pages .table-status").textContent));
        for (const id of ["effects", "accuracy"]) {
          await page.evaluate((target) => { location.hash = target; }, `#${id}`);
          await page.waitForSelector(`#${id} [data-computed='true'] table`);
        }
        assert.equal(await page.locator("#effects tbody tr").count(), 10, "one row per institute");
        assert.match(await page.locator("#accuracy").innerText(), /Rangfolge über alle Wahlen/);
        assert.deepEqual(foreignRequests(record, mode, server), []);
        assert.deepEqual(record.errors.filter((e) => !/^HTTP 404: .*\/publish-log\.json$/.test(e)), [], "only the publish log is missing");
        if (mode === "file") {
          const dir = await screenshotSections(page, "large-file");
          t.diagnostic(`screenshots: ${dir}`);
          console.log(`Screenshots of every section (large bundle): ${dir}`);
        }
      } finally {
        await context.close();
      }
    });
  }
});
