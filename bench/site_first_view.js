// First view of the evaluation site for a large bundle: the time from the start of navigation
// until the overview and the latest polls are on the page (the page's own performance mark
// "stimmwaage-first-view"), until every section is rendered, and the frame times while the
// whole page is scrolled through, and how long the sections that compute when first opened
// (house effects, accuracy) take. From the file system and over a local HTTP server.
// Usage: node bench/site_first_view.js [MEGABYTES] [RUNS]   (NODE_PATH must reach playwright-core)
"use strict";
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const support = path.resolve(__dirname, "../tests/site/support");
const { launch } = require(path.join(support, "browser.js"));
const { makeSiteRoot } = require(path.join(support, "site_root.js"));
const { serve } = require(path.join(support, "static_server.js"));
const { generateBundle } = require(path.join(support, "generate_bundle.js"));
const { bundleText } = require(path.join(support, "bundle_text.js"));

const megabytes = Number(process.argv[2] || 50);
const runs = Number(process.argv[3] || 5);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;

async function oneRun(browser, address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, locale: "de-DE" });
  const page = await context.newPage();
  await page.goto(address, { timeout: 120000 });
  await page.waitForFunction(() => document.body.dataset.state === "ready", null, { timeout: 120000 });
  const firstView = await page.evaluate(() => performance.getEntriesByName("stimmwaage-first-view")[0].startTime);
  const loaded = await page.evaluate(() => performance.getEntriesByName("stimmwaage-bundle-loaded")[0].startTime);
  await page.waitForFunction(() => document.body.dataset.complete === "true", null, { timeout: 120000 });
  const complete = await page.evaluate(() => performance.now());
  // Scroll the whole page, 300 px per frame, and keep the frame intervals.
  const frames = await page.evaluate(() => new Promise((done) => {
    const times = [];
    let last = performance.now();
    const step = (now) => {
      times.push(now - last);
      last = now;
      const before = window.scrollY;
      window.scrollBy(0, 300);
      if (window.scrollY === before) done(times.slice(1));
      else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }));
  // The analyses that compute when first opened (the scroll above has opened them).
  const compute = await page.evaluate(() => Object.fromEntries(["effects", "accuracy"].map((name) =>
    [name, performance.getEntriesByName(`stimmwaage-compute-${name}`)[0]?.duration ?? NaN])));
  await context.close();
  frames.sort((a, b) => a - b);
  return { firstView, loaded, complete, p95: frames[Math.floor(frames.length * 0.95)], worst: frames[frames.length - 1], compute };
}

async function main() {
  const bundle = generateBundle(megabytes * 1024 * 1024);
  const siteDir = makeSiteRoot(`bench-${megabytes}mb`, { bundle });
  const size = Buffer.byteLength(bundleText(bundle));
  console.log(`bundle: ${(size / 1024 / 1024).toFixed(1)} MB, ${bundle["data/latest_values.json"].length} latest values, ` +
    `${bundle["data/poll_values.json"].length} poll values, ${bundle["data/coalitions_named.json"].length} coalition rows`);
  const server = await serve(siteDir);
  const browser = await launch();
  try {
    for (const [mode, address] of [["file", pathToFileURL(path.join(siteDir, "index.html")).href], ["http", server.url]]) {
      await oneRun(browser, address); // warm the disk cache and the browser
      const results = [];
      for (let i = 0; i < runs; i += 1) results.push(await oneRun(browser, address));
      console.log(`${mode}: bundle loaded ${fmt(results.map((r) => r.loaded))}; first view ${fmt(results.map((r) => r.firstView))}; all sections ${fmt(results.map((r) => r.complete))}; ` +
        `scroll frames p95 ${median(results.map((r) => r.p95)).toFixed(1)} ms, worst ${Math.max(...results.map((r) => r.worst)).toFixed(1)} ms; ` +
        `computed when opened: house effects ${fmt(results.map((r) => r.compute.effects))}, accuracy ${fmt(results.map((r) => r.compute.accuracy))}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
