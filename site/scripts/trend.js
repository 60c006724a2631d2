// A smoothed trend per party with its uncertainty: a local linear trend model (a level that
// drifts and a slope that drifts and fades) run day by day through all polls of a parliament with a
// Kalman filter, then smoothed backwards (Rauch–Tung–Striebel), so that each day's value uses
// the polls before and after it. Each poll enters with its sampling variance p(100−p)/n, so a
// poll of 2,000 respondents weighs twice as much as one of 1,000; polls without a sample size
// enter with the median sample size of the parliament's polls. The band is the 90 % interval
// of the smoothed level (±1.645 standard deviations).
"use strict";
(function (root) {
  const Format = root.StimmwaageFormat || (typeof require !== "undefined" ? require("./format.js") : null);

  const Z90 = 1.645;
  // Day-to-day drift: the level's own random walk and the slope's, in points² per day. The
  // slope fades by a factor per day (a half-life of about three weeks), so that across a long
  // gap without polls the trend runs straight from one side to the other instead of carrying
  // the last movement on.
  const LEVEL_DRIFT = 0.01;
  const SLOPE_DRIFT = 1e-5;
  const SLOPE_KEPT = 0.97;
  // Before the first poll nothing is known: a level variance far above any poll's.
  const PRIOR_LEVEL_VARIANCE = 1e6;
  const PRIOR_SLOPE_VARIANCE = 0.01;
  const DEFAULT_SAMPLE = 1000;
  // After a party's last poll the trend runs on as long as the polling average keeps a poll.
  const RUN_ON_DAYS = 30;

  function medianSample(polls) {
    const sizes = polls.map((p) => p.sample_size).filter((n) => Format.isNumber(n) && n > 0).sort((a, b) => a - b);
    return sizes.length ? sizes[Math.floor(sizes.length / 2)] : DEFAULT_SAMPLE;
  }

  // The observation variance of a share near `level` from n respondents; kept away from 0 and
  // 100 so that a tiny party's poll does not count as nearly exact.
  function observationVariance(level, n) {
    const p = Math.min(99, Math.max(1, level));
    return (p * (100 - p)) / n;
  }

  // polls: one parliament's polls sorted by day, each {day, sample_size, values: Map}.
  // Returns {party, firstDay, lastDay, level: Float64Array, sd: Float64Array} for the days from
  // the party's first poll to the parliament's last (at most 30 days after the party's last),
  // or null when no poll has a share for the party.
  function partyTrend(polls, party, sampleFallback = medianSample(polls)) {
    const obs = [];
    for (const poll of polls) {
      const v = poll.values.get(party);
      if (Format.isNumber(v)) obs.push({ day: poll.day, value: v, n: Format.isNumber(poll.sample_size) && poll.sample_size > 0 ? poll.sample_size : sampleFallback });
    }
    if (!obs.length) return null;
    const firstDay = obs[0].day;
    const lastDay = Math.max(obs[obs.length - 1].day, Math.min(polls[polls.length - 1].day, obs[obs.length - 1].day + RUN_ON_DAYS));
    const days = lastDay - firstDay + 1;
    // Filtered state after each day's polls (m, P) and the prediction for the day (mp, Pp);
    // P as [p00, p01, p11] (symmetric).
    const m0 = new Float64Array(days), m1 = new Float64Array(days);
    const P = new Float64Array(days * 3), Pp = new Float64Array(days * 3);
    const mp0 = new Float64Array(days), mp1 = new Float64Array(days);
    let a = obs[0].value, b = 0, p00 = PRIOR_LEVEL_VARIANCE, p01 = 0, p11 = PRIOR_SLOPE_VARIANCE;
    let next = 0;
    for (let t = 0; t < days; t += 1) {
      if (t > 0) {
        // x' = F x with F = [[1, 1], [0, φ]]; P' = F P Fᵀ + Q.
        a += b;
        b *= SLOPE_KEPT;
        const q00 = p00 + 2 * p01 + p11 + LEVEL_DRIFT, q01 = SLOPE_KEPT * (p01 + p11), q11 = SLOPE_KEPT * SLOPE_KEPT * p11 + SLOPE_DRIFT;
        p00 = q00; p01 = q01; p11 = q11;
      }
      mp0[t] = a; mp1[t] = b;
      Pp[3 * t] = p00; Pp[3 * t + 1] = p01; Pp[3 * t + 2] = p11;
      while (next < obs.length && obs[next].day === firstDay + t) {
        const { value, n } = obs[next];
        const r = observationVariance(a, n);
        const s = p00 + r;
        const k0 = p00 / s, k1 = p01 / s;
        const innovation = value - a;
        a += k0 * innovation;
        b += k1 * innovation;
        const n00 = p00 - k0 * p00, n01 = p01 - k0 * p01, n11 = p11 - k1 * p01;
        p00 = n00; p01 = n01; p11 = n11;
        next += 1;
      }
      m0[t] = a; m1[t] = b;
      P[3 * t] = p00; P[3 * t + 1] = p01; P[3 * t + 2] = p11;
    }
    // Backwards: x_t|T = x_t + C (x_t+1|T − x_t+1|t), C = P_t Fᵀ (P_t+1|t)⁻¹.
    const level = new Float64Array(days), sd = new Float64Array(days);
    let s0 = m0[days - 1], s1 = m1[days - 1];
    let S00 = P[3 * (days - 1)], S01 = P[3 * (days - 1) + 1], S11 = P[3 * (days - 1) + 2];
    level[days - 1] = s0;
    sd[days - 1] = Math.sqrt(Math.max(0, S00));
    for (let t = days - 2; t >= 0; t -= 1) {
      const f00 = P[3 * t], f01 = P[3 * t + 1], f11 = P[3 * t + 2];
      const q00 = Pp[3 * (t + 1)], q01 = Pp[3 * (t + 1) + 1], q11 = Pp[3 * (t + 1) + 2];
      // P_t Fᵀ = [[f00 + f01, φ f01], [f01 + f11, φ f11]]
      const g00 = f00 + f01, g01 = SLOPE_KEPT * f01, g10 = f01 + f11, g11 = SLOPE_KEPT * f11;
      const det = q00 * q11 - q01 * q01;
      const i00 = q11 / det, i01 = -q01 / det, i11 = q00 / det;
      const c00 = g00 * i00 + g01 * i01, c01 = g00 * i01 + g01 * i11;
      const c10 = g10 * i00 + g11 * i01, c11 = g10 * i01 + g11 * i11;
      const d0 = s0 - mp0[t + 1], d1 = s1 - mp1[t + 1];
      s0 = m0[t] + c00 * d0 + c01 * d1;
      s1 = m1[t] + c10 * d0 + c11 * d1;
      // S_t = P_t + C (S_t+1 − P_t+1|t) Cᵀ
      const e00 = S00 - q00, e01 = S01 - q01, e11 = S11 - q11;
      const h00 = c00 * e00 + c01 * e01, h01 = c00 * e01 + c01 * e11;
      const h10 = c10 * e00 + c11 * e01, h11 = c10 * e01 + c11 * e11;
      S00 = f00 + h00 * c00 + h01 * c01;
      S01 = f01 + h00 * c10 + h01 * c11;
      S11 = f11 + h10 * c10 + h11 * c11;
      level[t] = s0;
      sd[t] = Math.sqrt(Math.max(0, S00));
    }
    return { party, firstDay, lastDay, level, sd };
  }

  const share = (v) => Math.min(100, Math.max(0, v));

  // {value, low, high} of a trend on a day (kept between 0 and 100 %), or null outside the
  // party's polls.
  function trendAt(trend, day) {
    if (!trend || day < trend.firstDay || day > trend.lastDay) return null;
    const i = day - trend.firstDay;
    const value = trend.level[i], half = Z90 * trend.sd[i];
    return { value: share(value), low: share(value - half), high: share(value + half) };
  }

  // The trends of several parties of one parliament: a Map party -> trend.
  function trends(polls, parties) {
    const fallback = medianSample(polls);
    const result = new Map();
    for (const party of parties) {
      const trend = partyTrend(polls, party, fallback);
      if (trend) result.set(party, trend);
    }
    return result;
  }

  const api = { Z90, medianSample, partyTrend, trendAt, trends };
  root.StimmwaageTrend = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
