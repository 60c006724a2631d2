// The evaluation site with the small hand-made bundle, opened from the file system and from a
// local HTTP server: every section shows its data, the change log opens by its anchor, the
// polling average matches a value worked out by hand, and hostile data texts stay text.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { launch } = require("./support/browser.js");
const { makeSiteRoot, readFixture } = require("./support/site_root.js");
const { serve } = require("./support/static_server.js");
const { previewServerProgram, startPreviewServer } = require("./support/preview_server.js");
const { openSite, siteAddress, foreignRequests, screenshotSections, SECTIONS } = require("./support/page_session.js");

const text = (page, selector) => page.locator(selector).first().innerText();
const rowTexts = (page, selector) => page.locator(`${selector} tbody tr`).allInnerTexts();

const MODES = ["file", "server", ...(previewServerProgram() ? ["preview"] : [])];
const MODE_NAMES = { file: "from the file system", server: "over HTTP", preview: "from the monitor's preview server" };

for (const mode of MODES) {
  describe(`site with the small bundle (${MODE_NAMES[mode]})`, () => {
    let browser, server, siteDir, address;

    before(async () => {
      siteDir = makeSiteRoot(`small-${mode}`, { bundle: readFixture("small_bundle.json"), publishLog: readFixture("publish-log.json") });
      if (mode === "server") server = await serve(siteDir);
      if (mode === "preview") server = await startPreviewServer(siteDir);
      address = siteAddress(mode, siteDir, server);
      browser = await launch();
    });

    after(async () => {
      await browser?.close();
      await server?.close();
    });

    it("renders every section with its data, asks no other host and logs no error", async (t) => {
      const { page, context, record } = await openSite(browser, address);
      try {
        for (const id of SECTIONS) assert.equal(await page.getAttribute(`#${id}`, "data-rendered"), "true", id);

        const overview = await text(page, "#overview");
        assert.match(overview, /2 relevante Datenänderungen gefunden/);
        assert.match(overview, /Beobachtungen\s+13/);
        assert.match(overview, /Landtag Thüringen/);
        assert.match(overview, mode === "file" ? /nur über den Vorschau-Server lesbar/ : /21\.01\.2025, 07:01 Uhr · ok/);

        const federal = await rowTexts(page, "#latest-bundestag-deutschland table");
        assert.equal(federal.length, 5, "four institutes and the last election");
        assert.match(federal[0], /^Forsa\tRTL\/n-tv\t20\.01\.2025\t14\.01\.2025 – 17\.01\.2025\t1\.502\t32,0\t15,0/);
        assert.match(federal[1], /^INSA\t/);
        assert.match(federal[4], /^Wahlergebnis\t.*26\.09\.2021/);
        assert.match(await text(page, "#latest-landtag-thueringen"), /Landtag Thüringen[\s\S]*INSA[\s\S]*33,0/);

        assert.equal(await page.locator("#trends canvas").count() > 0, true, "the chart is drawn");

        const coalitions = await text(page, "#coalitions-bundestag-deutschland");
        assert.match(coalitions, /Grundlage: Forsa, veröffentlicht am 20\.01\.2025/);
        assert.match(coalitions, /Union-SPD\tCDU\/CSU \+ SPD\t47,0 %\t47,0 %\t353 von 630\t✔ Mehrheit/);
        assert.match(coalitions, /Rot-Gruen-Rot[^\n]*keine \(316 nötig\)/);
        assert.match(coalitions, /CDU\/CSU\+AfD\t/);

        assert.equal((await rowTexts(page, "#changes table")).length, 6);

        const official = await text(page, "#official");
        assert.match(official, /SPD\t25,7 · 206 Sitze\t20,5 · 153 Sitze/);
        await page.selectOption("#official select", { label: "Landtagswahl Bayern" });
        assert.match(await text(page, "#official table"), /ÖDP\t1,9/);

        const directories = await text(page, "#directories");
        assert.match(directories, /Forsa\t4\t30\.05\.2024 – 20\.01\.2025/);
        assert.equal(await page.getAttribute("#directories a:text-is('Website')", "href"), "https://www.forsa.example/");
        assert.match(directories, /Bayerischer Rundfunk\tMedien\t1/);

        const quality = await text(page, "#quality");
        assert.match(quality, /Ab diesem Zeitpunkt ist die laufende stimmwaage\.example-Umfragenabdeckung/);
        assert.match(quality, /teilweise: 1/);
        assert.match(quality, /HTTP 503, "Service Unavailable"/);
        assert.match(quality, /INSA \(1\); INSA\* \(1\)/);
        assert.match(quality, /Feldzeit beginnt nach ihrem Ende: 1/);
        assert.match(quality, /Feldzeit endet nach der Veröffentlichung: 1/);
        assert.match(quality, /Anteile summieren sich nicht auf 100 ± 3: 2/);
        assert.match(quality, /Befragtenzahl 0: 1/);

        const pages = await text(page, "#pages");
        assert.match(pages, /ERROR Verbindung abgelehnt/);
        assert.match(pages, /21\.01\.2025, 07:00 Uhr/, "the fetch time in German local time like the other time stamps");
        assert.doesNotMatch(pages, /2025-01-21T07:00:00\+01:00/);
        assert.equal((await rowTexts(page, "#pages table")).length, 5);

        if (mode !== "file") {
          await page.waitForSelector("#publish [data-loaded='true']");
          const log = await rowTexts(page, "#publish table");
          assert.equal(log.length, 2);
          assert.match(log[1], /Ziel nicht erreichbar <script>window\.__pwned=7<\/script>/);
        } else {
          assert.match(await text(page, "#publish"), /nur über den Vorschau-Server des Monitors/);
        }

        assert.deepEqual(foreignRequests(record, mode, server), []);
        assert.deepEqual(record.errors, []);

        const dir = await screenshotSections(page, `small-${mode}`);
        t.diagnostic(`screenshots: ${dir}`);
        console.log(`Screenshots of every section (small bundle, ${mode}): ${dir}`);
      } finally {
        await context.close();
      }
    });

    it("opens the change log at its anchor and filters it by kind", async () => {
      const { page, context } = await openSite(browser, address, { hash: "#changes", waitFor: "ready" });
      try {
        await page.waitForSelector("#changes[data-rendered='true'] table");
        const top = await page.evaluate(() => document.getElementById("changes").getBoundingClientRect().top);
        assert.ok(top >= 0 && top < 200, `the section is at the top of the window (top ${top})`);
        const rows = await rowTexts(page, "#changes table");
        assert.equal(rows.length, 6);
        assert.match(rows[0], /Neue Beobachtung\tNeue Beobachtung: bundestag Deutschland 2025-01-20\tBundestag · 20\.01\.2025 · Forsa/);
        assert.match(rows[1], /vorher: CSU 41,0, SPD 9,0\s+nachher: CSU 42,0, SPD 8,0/);
        assert.match(rows[2], /Mehrheit gekippt\tMehrheit gekippt: Union-SPD/);
        assert.match(rows[5], /Cache-Basis\tCache-Basis erzeugt\t–\t5 Datenseiten im Manifest/);
        await page.selectOption("#changes select", { label: "Abruffehler (1)" });
        const errors = await rowTexts(page, "#changes table");
        assert.deepEqual(errors.length, 1);
        assert.match(errors[0], /Landtagswahl Bayern\t–\tVerbindung abgelehnt/);
      } finally {
        await context.close();
      }
    });

    it("computes the polling average from each institute's latest poll of the last 30 days", async () => {
      const { page, context } = await openSite(browser, address, { hash: "#trends", waitFor: "ready" });
      const average = async (day) => {
        await page.fill("#trends input[type='date']", day);
        await page.dispatchEvent("#trends input[type='date']", "change");
        return page.locator("#trends .average-table tbody tr").allInnerTexts();
      };
      try {
        await page.waitForSelector("#trends .average-table");
        await page.uncheck("#trends input[id$='-trend']");
        // 20.01.2025: Forsa's poll of that day (32 / 15) replaces its poll of 01.01.; INSA's of
        // 10.01. (29 / 17) counts; YouGov's of 01.12.2024 is 50 days old. The overview's
        // average column (99 %) is no poll. CDU/CSU (32 + 29) / 2 = 30.5, SPD (15 + 17) / 2 = 16.
        const on20 = await average("2025-01-20");
        assert.equal(on20[0], "CDU/CSU\t30,5 %\t2");
        assert.equal(on20[1], "SPD\t16,0 %\t2");
        assert.ok(on20.includes("Linke\t4,5 %\t2"), "LINKE (5 + 4) / 2");
        // 15.01.2025: Forsa of 01.01. (30) and INSA of 10.01. (29).
        assert.equal((await average("2025-01-15"))[0], "CDU/CSU\t29,5 %\t2");
        // 30.12.2024 is day 29 after YouGov's poll of 01.12.: still inside the window; FDP is
        // missing from that poll and so from the average.
        const on30 = await average("2024-12-30");
        assert.equal(on30[0], "CDU/CSU\t40,0 %\t1");
        assert.ok(!on30.some((r) => r.startsWith("FDP")));
        // 31.12.2024 is day 30: the window is empty.
        assert.match((await average("2024-12-31"))[0], /Keine Umfrage in den 30 Tagen/);
      } finally {
        await context.close();
      }
    });

    it("shows hostile data texts as text and follows only http and https addresses", async () => {
      const { page, context, record } = await openSite(browser, address);
      try {
        assert.equal(await page.evaluate(() => window.__pwned), undefined, "no data text ran as script");
        const body = await page.evaluate(() => document.getElementById("main").textContent);
        assert.ok(body.includes("<script>window.__pwned=1</script>Umfrage GmbH"), "the institute name is shown as written");
        assert.ok(body.includes('<img src=x onerror="window.__pwned=2">'), "the client is shown as written");
        assert.ok(body.includes('Sonntagsfrage <img src=x onerror="window.__pwned=4">'), "the change title is shown as written");
        assert.ok(body.includes('<b>INSA</b> <img src=x onerror="window.__pwned=5">'), "the page title is shown as written");
        assert.equal(await page.locator("#main img, #main script, #main b").count(), 0, "no element came from a data text");
        const hrefs = await page.$$eval("#main a[href]", (links) => links.map((a) => a.getAttribute("href")));
        const foreign = hrefs.filter((h) => !/^https?:\/\//.test(h) && !h.startsWith("#"));
        assert.deepEqual(foreign, [], "only http(s) addresses and the page's own anchors are links");
        assert.equal(record.errors.filter((e) => /Content Security Policy/.test(e)).length, 0);
      } finally {
        await context.close();
      }
    });

    it("is usable on a phone, from the keyboard and in print", async () => {
      const { page, context } = await openSite(browser, address, { viewport: { width: 390, height: 844 } });
      try {
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(overflow <= 1, `the page is no wider than the phone (${overflow} px more)`);
        await page.keyboard.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.textContent), "Zum Inhalt springen");
        await page.keyboard.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute("href")), "#overview");
        await page.emulateMedia({ media: "print" });
        assert.equal(await page.isVisible("#latest table"), true);
        assert.equal(await page.isVisible("#overview"), false);
        assert.equal(await page.isVisible("#section-nav"), false);
      } finally {
        await context.close();
      }
    });
  });
}

describe("site without a data bundle", () => {
  let browser, server, siteDir;
  before(async () => {
    siteDir = makeSiteRoot("no-bundle");
    server = await serve(siteDir);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  for (const mode of ["file", "server"]) {
    it(`says in German that the data are missing (${mode})`, async () => {
      const { page, context } = await openSite(browser, siteAddress(mode, siteDir, server), { waitFor: "ready" });
      try {
        assert.equal(await page.evaluate(() => document.body.dataset.state), "no-data");
        const message = await text(page, "[role='alert']");
        assert.match(message, /Keine Auswertungsdaten gefunden/);
        assert.match(message, /„data_bundle\.js“ fehlt/);
      } finally {
        await context.close();
      }
    });
  }
});

describe("site served over HTTP with the bundle but without the data files", () => {
  let browser, server;
  before(async () => {
    server = await serve(makeSiteRoot("bundle-only", { bundle: readFixture("small_bundle.json"), dataFiles: false }));
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("reads the bundle instead", async () => {
    const { page, context } = await openSite(browser, server.url);
    try {
      for (const id of SECTIONS) assert.equal(await page.getAttribute(`#${id}`, "data-rendered"), "true", id);
      assert.match(await page.locator("#latest-bundestag-deutschland").innerText(), /Forsa\tRTL\/n-tv\t20\.01\.2025/);
      assert.equal((await rowTexts(page, "#changes table")).length, 6);
    } finally {
      await context.close();
    }
  });
});
