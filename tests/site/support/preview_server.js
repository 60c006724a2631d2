// The monitor's preview server (the program named by STIMMWAAGE_PREVIEW_SERVER) on a site folder.
"use strict";
const { spawn } = require("node:child_process");
const readline = require("node:readline");

function previewServerProgram() {
  return process.env.STIMMWAAGE_PREVIEW_SERVER || null;
}

// Resolves to {url, close} once the program has printed its address.
function startPreviewServer(siteDir) {
  const child = spawn(previewServerProgram(), [siteDir], { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((done) => child.once("exit", done));
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`preview server ended early with ${code}`)));
    readline.createInterface({ input: child.stdout }).once("line", (url) => {
      resolve({
        url,
        close: async () => {
          child.stdin.end();
          await exited;
        },
      });
    });
  });
}

module.exports = { previewServerProgram, startPreviewServer };
