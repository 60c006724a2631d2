// Headless Chromium for the site tests and the first-view benchmark: Debian's own browser,
// found on PATH (or named by STIMMWAAGE_CHROMIUM), driven by playwright-core.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");

const NAMES = ["chromium", "chromium-browser", "google-chrome", "google-chrome-stable"];

function chromiumPath() {
  if (process.env.STIMMWAAGE_CHROMIUM) return process.env.STIMMWAAGE_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of NAMES) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error("No Chromium on PATH; install Debian's chromium package or set STIMMWAAGE_CHROMIUM");
}

function launchArguments() {
  const args = ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--no-first-run", "--disable-sync"];
  // Chromium refuses its sandbox to root; as any other user the sandbox stays on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}

function launch() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: launchArguments(), timeout: 120000 });
}

module.exports = { launch, chromiumPath };
