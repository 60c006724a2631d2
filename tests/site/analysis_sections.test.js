// The analyst's sections in the browser, from the file system and over HTTP: house effects,
// institute accuracy, the trend with its band and the margins of error, on the small bundle
// with a few polls before the 2021 and 2023 elections added, each figure worked out by hand.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launch } = require("./support/browser.js");
const { makeSiteRoot, readFixture, outputDir } = require("./support/site_root.js");
const { serve } = require("./support/static_server.js");
const { openSite, siteAddress, foreignRequests, phoneLayoutFaults } = require("./support/page_session.js");

const HEAD = ["election_type", "jurisdiction", "page_kind", "row_kind", "publication_date", "institute", "client", "sample_size",
  "fieldwork_text", "fieldwork_start", "fieldwork_end", "method", "url"];

function withPolls(bundle, polls) {
  const records = polls.flatMap(([id, jurisdiction, election_type, date, institute, sample, shares]) => Object.entries(shares).map(([party, percent]) => {
    const r = { observation_id: id };
    for (const m of HEAD) r[m] = null;
    Object.assign(r, { election_type, jurisdiction, page_kind: election_type === "landtag" ? "landtag" : "bundestag_institute", row_kind: "poll",
      publication_date: date, institute, sample_size: sample, party, percent });
    return r;
  }));
  const copy = JSON.parse(JSON.stringify(bundle));
  const order = (a, b) => `${a.election_type}|${a.jurisdiction}|${a.publication_date}`.localeCompare(`${b.election_type}|${b.jurisdiction}|${b.publication_date}`) ||
    a.observation_id - b.observation_id || a.party.localeCompare(b.party);
  copy["data/poll_values.json"] = [...copy["data/poll_values.json"], ...records].sort(order);
  copy["data/latest_values.json"] = [...copy["data/latest_values.json"], ...records].sort((a, b) => -order(a, b));
  return copy;
}

// Bundestag 26.09.2021 (official: CDU/CSU 24.1, SPD 25.7, Grüne 14.8, AfD 10.3):
//   YouGov 01.09. misses by 0, 0.4, 0, 0: 0.10; Forsa 21.09. by 1, 0, 2, 1: 1.00; INSA 24.09.
//   by 2, 1, 1, 0: 1.00 (a tie); YouGov's poll of 20.08. is 37 days old and does not count.
// Bayern 08.10.2023 (official: CSU 37, Freie Wähler 15.8): GMS 01.10. misses by 1 and 1: 1.00.
const EXTRA = [
  [501, "Deutschland", "bundestag", "2021-08-20", "YouGov", 1500, { "CDU/CSU": 30, SPD: 20, GRUENE: 20, AfD: 12 }],
  [502, "Deutschland", "bundestag", "2021-09-01", "YouGov", 1500, { "CDU/CSU": 24.1, SPD: 25.3, GRUENE: 14.8, AfD: 10.3 }],
  [503, "Deutschland", "bundestag", "2021-09-21", "Forsa", 2000, { "CDU/CSU": 23.1, SPD: 25.7, GRUENE: 16.8, AfD: 11.3 }],
  [504, "Deutschland", "bundestag", "2021-09-24", "INSA", 2000, { "CDU/CSU": 22.1, SPD: 26.7, GRUENE: 15.8, AfD: 10.3 }],
  [505, "Bayern", "landtag", "2023-10-01", "GMS", 1000, { CSU: 36, FW: 16.8, AfD: 14.6, GRUENE: 14.4, SPD: 8.4 }],
];

const rows = (page, selector, nth = 0) => page.locator(selector).nth(nth).locator("tbody tr").allInnerTexts();
// Over HTTP the site asks for the publish log, which these site folders do not have.
const pageErrors = (record) => record.errors.filter((e) => !/^HTTP 404: .*\/publish-log\.json$/.test(e));

async function openSection(page, id) {
  await page.evaluate((target) => { location.hash = target; }, `#${id}`);
  await page.waitForSelector(`#${id} [data-computed='true']`, { timeout: 60000 });
}

for (const mode of ["file", "server"]) {
  describe(`analyst's sections (${mode === "file" ? "from the file system" : "over HTTP"})`, () => {
    let browser, server, address;

    before(async () => {
      const siteDir = makeSiteRoot(`analysis-${mode}`, { bundle: withPolls(readFixture("small_bundle.json"), EXTRA) });
      if (mode === "server") server = await serve(siteDir);
      address = siteAddress(mode, siteDir, server);
      browser = await launch();
    });

    after(async () => {
      await browser?.close();
      await server?.close();
    });

    it("computes house effects against the other institutes' average of the same day", async () => {
      const { page, context, record } = await openSite(browser, address);
      try {
        assert.equal(await page.locator("#effects [data-computed]").count(), 0, "nothing computed before the section is opened");
        await openSection(page, "effects");
        // 12 months up to 20.01.2025: INSA 10.01. against Forsa 01.01. (CDU/CSU 30, SPD 16): −1 and +1;
        // Forsa 20.01. against INSA 10.01. (29, 17): +3 and −2. YouGov's poll of 01.12.2024 has
        // no other institute within 30 days.
        const table = await rows(page, "#effects table");
        const forsa = table.find((r) => r.startsWith("Forsa"));
        assert.match(forsa, /^Forsa \(wenige Umfragen\)\t2\t/);
        const headers = await page.locator("#effects thead th").allInnerTexts();
        const cell = (row, party) => row.split("\t")[headers.findIndex((h) => h.trim() === party)];
        assert.equal(cell(forsa, "CDU/CSU"), "+3,0 ▲ (1)");
        assert.equal(cell(forsa, "SPD"), "-2,0 ▼ (1)");
        const insa = table.find((r) => r.startsWith("INSA"));
        assert.equal(cell(insa, "CDU/CSU"), "-1,0 ▼ (1)");
        assert.equal(cell(table.find((r) => r.startsWith("YouGov")), "CDU/CSU"), "–");
        assert.equal(await page.locator("#effects tr.few-polls").count(), table.length, "every institute has fewer than five polls");
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#effects button:text-is('Tabelle als CSV herunterladen')")]);
        assert.equal(download.suggestedFilename(), "instituts-effekte-bundestag-deutschland-365-tage.csv");
        const csv = fs.readFileSync(await download.path(), "utf8").split("\n");
        assert.equal(csv[0], "election_type,jurisdiction,parliament,window_start,window_end,institute,institute_polls,party,house_effect,polls");
        assert.ok(csv.includes("bundestag,Deutschland,Bundestag,2024-01-22,2025-01-20,Forsa,2,CDU/CSU,3,1"), csv.join("\n"));
        assert.ok(csv.includes("bundestag,Deutschland,Bundestag,2024-01-22,2025-01-20,INSA,1,SPD,1,1"));
        // Sorted by the CDU/CSU column: INSA's −1 first, the institutes without a figure last.
        await page.click("#effects th:has-text('CDU/CSU') button");
        const sorted = (await rows(page, "#effects table")).map((r) => r.split("\t")[0]);
        assert.deepEqual(sorted.slice(0, 2), ["INSA (wenige Umfragen)", "Forsa (wenige Umfragen)"]);
        // Over all polls, Forsa's 21.09.2021 counts too: 23.1 − 24.1 (YouGov of 01.09.) = −1, mean (−1 + 3) / 2.
        await page.click("#effects button:text-is('Gesamter Zeitraum')");
        const all = await rows(page, "#effects table");
        assert.equal(cell(all.find((r) => r.startsWith("Forsa")), "CDU/CSU"), "+1,0 ▲ (2)");
        assert.deepEqual(foreignRequests(record, mode, server), []);
        assert.deepEqual(pageErrors(record), []);
      } finally {
        await context.close();
      }
    });

    it("ranks institutes by their last poll before each election, ties sharing a rank", async () => {
      const { page, context, record } = await openSite(browser, address);
      try {
        await openSection(page, "accuracy");
        const overall = await rows(page, "#accuracy table");
        assert.deepEqual(overall, ["1.\tYouGov\t0,10\t1", "2.\tForsa\t1,00\t1", "2.\tGMS\t1,00\t1", "2.\tINSA\t1,00\t1"]);
        assert.match(await page.locator("#accuracy select").innerText(), /Landtagswahl Bayern 2023[\s\S]*Bundestagswahl 2021/);
        await page.selectOption("#accuracy select", { label: "Bundestagswahl 2021" });
        const federal = await rows(page, "#accuracy table", 1);
        assert.equal(federal.length, 3, "YouGov's poll of 20.08.2021 is replaced by its later one");
        assert.equal(federal[0], "1.\tYouGov\t01.09.2021\t4\t0,10\tSPD -0,4 (25,3 statt 25,7)");
        assert.equal(federal[1], "2.\tForsa\t21.09.2021\t4\t1,00\tGrüne +2,0 (16,8 statt 14,8)");
        assert.match(federal[2], /^2\.\tINSA\t24\.09\.2021\t4\t1,00\tCDU\/CSU -2,0/);
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#accuracy button:text-is('Alle Wahlen als CSV herunterladen')")]);
        const csv = fs.readFileSync(await download.path(), "utf8").split("\n");
        assert.equal(csv[0], "election_type,jurisdiction,election,election_date,institute,poll_date,rank,mean_absolute_error,parties,largest_miss_party,largest_miss");
        assert.equal(csv[1], "landtag,Bayern,Landtagswahl Bayern 2023,2023-10-08,GMS,2023-10-01,1,1,2,CSU,-1");
        assert.equal(csv.length, 1 + 4 + 1, "four institute rows and the final line end");
        assert.deepEqual(pageErrors(record), []);
      } finally {
        await context.close();
      }
    });

    it("draws the trend with its band, lists it in the day's table and switches it off", async () => {
      const { page, context } = await openSite(browser, address, { hash: "#trends", waitFor: "ready" });
      try {
        await page.waitForSelector("#trends .average-table");
        const chart = () => page.locator("#trends canvas").first().screenshot();
        const withTrend = await chart();
        const headers = await page.locator("#trends .average-table thead th").allInnerTexts();
        assert.deepEqual(headers, ["Partei", "Durchschnitt", "Institute", "Trend", "90-%-Band"]);
        const cdu = (await rows(page, "#trends .average-table")).find((r) => r.startsWith("CDU/CSU")).split("\t");
        const [value, [low, high]] = [parseFloat(cdu[3].replace(",", ".")), cdu[4].split("–").map((v) => parseFloat(v.replace(",", ".")))];
        assert.ok(low < value && value < high && value > 28 && value < 33, `CDU/CSU trend ${cdu[3]} in ${cdu[4]}`);
        // Under the pointer at the right edge: Forsa's poll of 20.01.2025 with its margins
        // (15 % of 1,502: ±1.8), the day's average and the trend with its band.
        await page.click("#trends button:text-is('1 Jahr')");
        const box = await page.locator("#trends .u-over").boundingBox();
        await page.mouse.move(box.x + box.width - 1, box.y + box.height / 2);
        const hover = await page.locator("#trends .chart-hover").innerText();
        assert.match(hover, /Trend am 20\.01\.2025 \(90-%-Band\) CDU\/CSU \d+,\d % \(\d+,\d–\d+,\d\)/);
        assert.match(hover, /Forsa, 20\.01\.2025, 1\.502 Befragte \(± 95-%-Fehlermarge\) CDU\/CSU 32,0 % ± 2,4 · SPD 15,0 % ± 1,8/);
        await page.uncheck("#trends input[id$='-trend']");
        assert.deepEqual(await page.locator("#trends .average-table thead th").allInnerTexts(), ["Partei", "Durchschnitt", "Institute"]);
        assert.notDeepEqual(await chart(), withTrend, "the chart is drawn again without the trend's lines and bands");
      } finally {
        await context.close();
      }
    });

    it("shows a share's margin of error and the change since the institute's previous poll on hover", async () => {
      const { page, context } = await openSite(browser, address, { waitFor: "ready" });
      try {
        const table = "#latest-bundestag-deutschland table";
        const headers = await page.locator(`${table} thead th`).allInnerTexts();
        const spd = headers.findIndex((h) => h.trim() === "SPD") + 1;
        const cell = (institute) => page.locator(`${table} tbody tr`).filter({ has: page.locator("th", { hasText: institute }) }).locator(`td:nth-child(${spd})`);
        await cell("Forsa").hover();
        // 15 % of 1,502: ±1.96·√(15·85/1502) = ±1.8; from 16 % of 1,001: ±1.96·√(0.849 + 1.343) = ±2.9.
        assert.equal(await cell("Forsa").getAttribute("title"),
          "SPD 15,0 % ± 1,8 Punkte (95-%-Intervall bei 1.502 Befragten)\nSeit der vorigen Umfrage vom 01.01.2025 (16,0 %): -1,0, innerhalb der gemeinsamen Fehlermarge von ± 2,9 Punkten");
        const unsized = cell("Umfrage GmbH");
        await unsized.hover();
        assert.equal(await unsized.getAttribute("title"), "SPD 15,0 %: ohne Befragtenzahl, daher keine Fehlermarge");
        const election = page.locator(`${table} tr.election-row td[data-party]`);
        assert.equal(await election.count(), 0, "an election result has no margin");
      } finally {
        await context.close();
      }
    });

    if (mode === "file") {
      it("is readable at 1440 and at 390 px (screenshots)", async (t) => {
        const dir = outputDir("screenshots", "analysis");
        for (const width of [1440, 390]) {
          const { page, context } = await openSite(browser, address, { viewport: { width, height: 900 } });
          try {
            await page.evaluate(() => { document.querySelector(".site-header").style.position = "static"; });
            for (const id of ["effects", "accuracy"]) await openSection(page, id);
            const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
            assert.ok(overflow <= 1, `no wider than the window at ${width} px (${overflow} px more)`);
            if (width === 390) {
              const layout = await phoneLayoutFaults(page);
              assert.deepEqual(layout.wide, [], "nothing but a scrollable table is wider than the phone");
              assert.deepEqual(layout.uncued, [], "every table that scrolls says so");
              assert.deepEqual(layout.tall, [], "no table row is taller than 200 px");
            }
            for (const id of ["trends", "effects", "accuracy"]) {
              await page.locator(`#${id}`).scrollIntoViewIfNeeded();
              await page.locator(`#${id}`).screenshot({ path: path.join(dir, `${id}-${width}.png`) });
            }
          } finally {
            await context.close();
          }
        }
        t.diagnostic(`screenshots: ${dir}`);
      });
    }
  });
}
