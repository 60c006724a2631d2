// How the site words the figures a person reads.
"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const Format = require("../../../site/scripts/format.js");

describe("check interval", () => {
  it("is said in hours when whole, otherwise in minutes, with the fitting singular or plural", () => {
    const cases = [
      [10800, "3 Stunden"],
      [3600, "1 Stunde"],
      [900, "15 Minuten"],
      [5400, "90 Minuten"],
      [60, "1 Minute"],
      [0, "–"],
      [null, "–"],
      ["10800", "–"],
    ];
    for (const [seconds, expected] of cases) assert.equal(Format.interval(seconds), expected, String(seconds));
  });
});
