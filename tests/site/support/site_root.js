// A copy of the shipped site in a folder of its own, with the data a test gives it.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { writeSiteData } = require("./bundle_text.js");

const SOURCE_SITE = path.resolve(__dirname, "../../../site");
const GENERATED = new Set(["data", "data_bundle.js", "publish-log.json"]);

function outputDir(...parts) {
  const base = process.env.STIMMWAAGE_SITE_TEST_OUTPUT || path.resolve(__dirname, "../../../build/site-tests");
  const dir = path.join(base, ...parts);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// bundle: the bundle object, or null for a site without data; dataFiles: false for a site with
// the bundle only; publishLog: an object or null.
function makeSiteRoot(name, { bundle = null, dataFiles = true, publishLog = null } = {}) {
  const dir = path.join(outputDir("roots"), name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.cpSync(SOURCE_SITE, dir, { recursive: true, filter: (src) => !GENERATED.has(path.relative(SOURCE_SITE, src)) });
  if (bundle) writeSiteData(dir, bundle, { dataFiles });
  if (publishLog) fs.writeFileSync(path.join(dir, "publish-log.json"), JSON.stringify(publishLog, null, 2) + "\n");
  return dir;
}

function readFixture(name) {
  return JSON.parse(fs.readFileSync(path.join(__dirname, "..", "fixtures", name), "utf8"));
}

module.exports = { makeSiteRoot, outputDir, readFixture, SOURCE_SITE };
