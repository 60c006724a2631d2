// The bundle as the export writes it: the assignment, the object as compact JSON, ";" and a line end.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

function bundleText(bundle) {
  return `window.STIMMWAAGE_DATA = ${JSON.stringify(bundle)};\n`;
}

// The fourteen data files, the status copy and the bundle, laid out as in the site folder.
function writeSiteData(siteDir, bundle, { dataFiles = true } = {}) {
  fs.mkdirSync(path.join(siteDir, "data"), { recursive: true });
  for (const [name, value] of dataFiles ? Object.entries(bundle) : []) {
    fs.writeFileSync(path.join(siteDir, name), JSON.stringify(value, null, 2) + "\n");
  }
  fs.writeFileSync(path.join(siteDir, "data_bundle.js"), bundleText(bundle));
}

module.exports = { bundleText, writeSiteData };
