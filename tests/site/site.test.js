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
const { openSite, siteAddress, foreignRequests, screenshotSections, phoneLayoutFaults, SECTIONS } = require("./support/page_session.js");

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
        assert.match(federal[0], /^Forsa\tRTL\/n-tv\t20\.01\.2025\t14\.01\.–17\.01\.2025\t1\.502\t32,0\t15,0/);
        assert.match(federal[1], /^INSA\t/);
        assert.match(federal[4], /^Wahlergebnis\t–\t26\.09\.2021\t–\t–\t/, "an election has no field period and no sample");
        assert.match(await text(page, "#latest-landtag-thueringen"), /Landtag Thüringen[\s\S]*INSA[\s\S]*33,0/);

        assert.equal(await page.locator("#trends canvas").count() > 0, true, "the chart is drawn");

        const coalitions = await text(page, "#coalitions-bundestag-deutschland");
        assert.match(coalitions, /Grundlage: Forsa, veröffentlicht am 20\.01\.2025/);
        assert.match(coalitions, /Union-SPD\tCDU\/CSU \+ SPD\t47,0 %\t47,0 %\t353 von 630\t✔ Mehrheit/);
        assert.match(coalitions, /Rot-Grün-Rot[^\n]*keine \(316 nötig\)/);
        assert.match(coalitions, /CDU\/CSU \+ AfD\t/);

        assert.equal((await rowTexts(page, "#changes table")).length, 6);

        const official = await text(page, "#official");
        assert.match(official, /SPD\t25,7 · 206 Sitze\t20,5 · 153 Sitze/);
        await page.selectOption("#official select", { label: "Landtagswahl Bayern" });
        assert.match(await text(page, "#official table"), /ÖDP\t1,9/);

        const directories = await text(page, "#directories");
        assert.match(directories, /Forsa\t4\t30\.05\.2024 – 20\.01\.2025/);
        assert.equal(await page.getAttribute("#directories a:text-is('Website')", "href"), "https://www.forsa.example/");
        assert.match(directories, /Bayerischer Rundfunk\tMedien\t1/);
        assert.doesNotMatch(directories, /\d\.\d%/, "shares in German");

        const quality = await text(page, "#quality");
        assert.match(quality, /Ab diesem Zeitpunkt ist die laufende Umfragenabdeckung von stimmwaage\.example/);
        assert.doesNotMatch(quality, /vollstaendig|Uebersicht|Prueft|koennen|tatsaechlich|Aeltere/);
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
          // An older log that still names local folders: the page shows their last name only.
          const publishText = await text(page, "#publish");
          assert.doesNotMatch(publishText, /\/srv\/|\/opt\//);
          assert.match(log[0], /Webseite veröffentlicht: 42 Dateien nach StimmwaageMonitor\tStimmwaageMonitor\t/);
        } else {
          assert.match(await text(page, "#publish"), /nur über den Vorschau-Server des Monitors/);
        }

        assert.deepEqual(foreignRequests(record, mode, server), []);
        assert.deepEqual(record.errors, []);

        for (const width of [1440, 390]) {
          await page.setViewportSize({ width, height: 900 });
          const dir = await screenshotSections(page, `small-${mode}-${width}`);
          t.diagnostic(`screenshots: ${dir}`);
          console.log(`Screenshots of every section (small bundle, ${mode}, ${width} px): ${dir}`);
        }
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
        assert.match(rows[0], /Neue Beobachtung\tNeue Beobachtung: Bundestag, 20\.01\.2025\tForsa\tCDU\/CSU 32 %, SPD 15 %, Grüne 13 %/);
        // Only what changed, in the parties' display names.
        assert.match(rows[1], /Werte geändert: Landtag Bayern, [\d.]+\t[^\t]*\tCSU 41 % → 42 %; SPD 9 % → 8 %$/);
        assert.match(rows[2], /Mehrheit gekippt\tMehrheit gekippt: Union-SPD \(Bundestag/);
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
        // Beside those: the site's own download tables and feed.
        const foreign = hrefs.filter((h) => !/^https?:\/\//.test(h) && !h.startsWith("#") && !/^(downloads\/[a-z_]+\.csv|feed\.xml)$/.test(h));
        assert.deepEqual(foreign, [], "only http(s) addresses and the page's own anchors are links");
        assert.equal(record.errors.filter((e) => /Content Security Policy/.test(e)).length, 0);
      } finally {
        await context.close();
      }
    });

    it("sorts a table by a column both ways and keeps the election row at the foot", async () => {
      const { page, context } = await openSite(browser, address);
      try {
        const table = "#latest-bundestag-deutschland table";
        const column = async (n) => (await rowTexts(page, table)).map((r) => r.split("\t")[n]);
        await page.click(`${table} th:nth-child(5) button`);
        assert.equal(await page.getAttribute(`${table} th:nth-child(5)`, "aria-sort"), "ascending");
        const up = await column(4);
        assert.equal(up[up.length - 1], "–", "the election result stays last");
        const samples = up.slice(0, -1).filter((v) => v !== "–").map((v) => Number(v.replace(/\./g, "")));
        assert.deepEqual(samples, [...samples].sort((a, b) => a - b));
        await page.click(`${table} th:nth-child(5) button`);
        assert.equal(await page.getAttribute(`${table} th:nth-child(5)`, "aria-sort"), "descending");
        const down = (await column(4)).slice(0, -1).filter((v) => v !== "–").map((v) => Number(v.replace(/\./g, "")));
        assert.deepEqual(down, [...down].sort((a, b) => b - a));
        assert.equal((await column(0)).at(-1), "Wahlergebnis");

        // A paged table sorts all its rows, not just the page shown.
        await page.click("#changes th:nth-child(1) button");
        const oldestFirst = await rowTexts(page, "#changes table");
        assert.match(oldestFirst[0], /^Cache-Basis|Cache-Basis/, "the baseline is the oldest entry");
      } finally {
        await context.close();
      }
    });

    it("shows the values under the pointer and the year on a time axis across New Year", async () => {
      const { page, context } = await openSite(browser, address, { hash: "#trends", waitFor: "ready" });
      try {
        await page.waitForSelector("#trends .u-over");
        const box = await page.locator("#trends .u-over").boundingBox();
        await page.mouse.move(box.x + box.width - 3, box.y + box.height / 2);
        const hover = await page.locator("#trends .chart-hover").innerText();
        assert.match(hover, /Durchschnitt am \d\d\.\d\d\.\d{4}/);
        assert.match(hover, /CDU\/CSU \d+,\d %/);
        await page.mouse.move(box.x - 40, box.y - 40);
        assert.equal(await page.isVisible("#trends .chart-hover"), false, "nothing shown off the chart");

        const labels = await page.evaluate(() => {
          const day = 86400;
          const start = Date.UTC(2024, 11, 28) / 1000;
          const days = [0, 2, 4, 6, 8].map((n) => start + n * day);
          const months = [Date.UTC(2024, 10, 1), Date.UTC(2024, 11, 1), Date.UTC(2025, 0, 1)].map((t) => t / 1000);
          return { days: window.StimmwaageTrends.axisDates(null, days, 0, 50, 2 * day),
            months: window.StimmwaageTrends.axisDates(null, months, 0, 50, 30 * day) };
        });
        assert.deepEqual(labels.days, ["28.12.\n2024", "30.12.", "01.01.\n2025", "03.01.", "05.01."]);
        assert.deepEqual(labels.months, ["Nov\n2024", "Dez", "Jan\n2025"]);

        // Single polls keep their party's colour: the CDU/CSU's dots are dark, not the grey of "Sonstige".
        const dots = await page.evaluate(() => {
          const series = window.StimmwaageTrends.chartOptions(["CDU/CSU", "SONSTIGE"], 800, true).series;
          return series.slice(3).map((s) => s.points.stroke);
        });
        assert.equal(dots[0], "rgba(31, 31, 31, 0.85)");
        assert.notEqual(dots[0], dots[1]);
      } finally {
        await context.close();
      }
    });

    it("fits a phone: only scrollable tables are wider, with a cue, no row is taller than 200 px, the menu stays", async () => {
      const { page, context } = await openSite(browser, address, { viewport: { width: 390, height: 844 } });
      try {
        const layout = await phoneLayoutFaults(page);
        assert.deepEqual(layout.wide, [], "nothing but a scrollable table is wider than the screen");
        assert.deepEqual(layout.uncued, [], "every table that scrolls says so");
        assert.deepEqual(layout.tall, [], "no table row is taller than 200 px");

        // At the foot of the page the menu is still at hand.
        await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
        const top = await page.evaluate(() => document.querySelector(".site-header").getBoundingClientRect().top);
        assert.equal(top, 0, "the header stays at the top");
        await page.click(".nav-toggle");
        await page.click("#section-nav a[href='#changes']");
        const changesTop = await page.evaluate(() => document.getElementById("changes").getBoundingClientRect().top);
        assert.ok(changesTop >= 0 && changesTop < 120, `the chosen section is shown (${changesTop})`);
        assert.equal(await page.isVisible("#section-nav"), false, "the menu folds again");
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
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-controls")), "section-nav", "the menu button");
        await page.keyboard.press("Enter");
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
