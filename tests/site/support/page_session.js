// Opening the site in a fresh browser page, from the file system or over HTTP, while recording
// every request, every script error and every content-policy complaint.
"use strict";
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { outputDir } = require("./site_root.js");

const SECTIONS = ["overview", "latest", "trends", "effects", "accuracy", "coalitions", "changes", "official", "directories", "quality", "pages", "publish"];

async function openSite(browser, base, { hash = "", viewport = { width: 1280, height: 900 }, waitFor = "complete" } = {}) {
  const context = await browser.newContext({ viewport, locale: "de-DE", timezoneId: "Europe/Berlin" });
  // Every wait of a test is a deadline: a machine busy with other builds renders the larger
  // bundles slowly, so none is left at the library's 30 seconds.
  context.setDefaultTimeout(120000);
  const page = await context.newPage();
  const record = { requests: [], errors: [] };
  page.on("request", (r) => record.requests.push(r.url()));
  page.on("pageerror", (e) => record.errors.push(`pageerror: ${e.message}`));
  // A missing file shows up twice, as a console line without its address and as the response;
  // the response names the file.
  page.on("console", (m) => {
    if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) record.errors.push(`console: ${m.text()}`);
  });
  page.on("response", (r) => {
    if (r.status() >= 400) record.errors.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.goto(`${base}${hash}`, { timeout: 120000 });
  if (waitFor === "complete") {
    await page.waitForFunction(() => document.body.dataset.complete === "true" || document.body.dataset.state === "no-data", null, { timeout: 120000 });
  } else if (waitFor === "ready") {
    await page.waitForFunction(() => document.body.dataset.state !== "loading", null, { timeout: 120000 });
  }
  return { page, context, record };
}

// The address of a site folder for a mode: its index.html as a file URL, or the server's root.
function siteAddress(mode, siteDir, server) {
  return mode === "file" ? pathToFileURL(path.join(siteDir, "index.html")).href : server.url;
}

// Requests that leave the site: anything but the site's own files or its own server.
function foreignRequests(record, mode, server) {
  return record.requests.filter((url) => (mode === "file" ? !url.startsWith("file://") : !url.startsWith(server.url)) && !url.startsWith("data:"));
}

// One picture per section, into the build folder; returns the folder.
async function screenshotSections(page, name) {
  const dir = outputDir("screenshots", name);
  // The sticky header would cover the top of each picture.
  await page.evaluate(() => {
    document.querySelector(".site-header").style.position = "static";
  });
  for (const id of SECTIONS) {
    const section = page.locator(`#${id}`);
    await section.scrollIntoViewIfNeeded();
    await section.screenshot({ path: path.join(dir, `${id}.png`), timeout: 60000 });
  }
  return dir;
}

// What breaks a phone layout: elements wider than the screen outside a table that scrolls
// sideways, scrolling tables without their cue, and table rows taller than 200 px.
function phoneLayoutFaults(page) {
  return page.evaluate(() => {
    const width = window.innerWidth;
    const wide = [];
    for (const node of document.querySelectorAll("body *")) {
      const rect = node.getBoundingClientRect();
      if (rect.width === 0 || rect.right <= width + 1) continue;
      const scroller = node.closest(".table-scroll");
      if (scroller && scroller.scrollWidth > scroller.clientWidth) continue;
      wide.push(`${node.tagName.toLowerCase()}.${node.className} ${Math.round(rect.right)}`);
    }
    const uncued = [...document.querySelectorAll(".table-scroll")]
      .filter((s) => s.scrollWidth > s.clientWidth + 1)
      .filter((s) => { const cue = s.parentNode.querySelector(".scroll-cue"); return !cue || cue.hidden || !cue.offsetParent; })
      .map((s) => s.getAttribute("aria-label"));
    const tall = [...document.querySelectorAll("tr")].filter((r) => r.getBoundingClientRect().height > 200)
      .map((r) => `${r.closest("section").id}: ${Math.round(r.getBoundingClientRect().height)} px ${r.textContent.slice(0, 60)}`);
    return { wide, uncued, tall };
  });
}

module.exports = { openSite, siteAddress, foreignRequests, screenshotSections, phoneLayoutFaults, SECTIONS };
