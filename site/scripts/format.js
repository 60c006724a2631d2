// German display forms of numbers, dates, time stamps, parties and parliaments.
"use strict";
(function (root) {
  const DASH = "–";
  const numberFormats = new Map();

  function numberFormat(digits) {
    if (!numberFormats.has(digits)) {
      numberFormats.set(digits, new Intl.NumberFormat("de-DE", { minimumFractionDigits: digits, maximumFractionDigits: digits }));
    }
    return numberFormats.get(digits);
  }

  const integerFormat = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 0 });

  function isNumber(value) {
    return typeof value === "number" && Number.isFinite(value);
  }

  function percent(value, digits = 1) {
    return isNumber(value) ? numberFormat(digits).format(value) + " %" : DASH;
  }

  function decimal(value, digits = 1) {
    return isNumber(value) ? numberFormat(digits).format(value) : DASH;
  }

  function integer(value) {
    return isNumber(value) ? integerFormat.format(value) : DASH;
  }

  function bytes(value) {
    if (!isNumber(value)) return DASH;
    if (value < 1024) return integer(value) + " B";
    if (value < 1024 * 1024) return decimal(value / 1024, 1) + " KB";
    return decimal(value / 1024 / 1024, 1) + " MB";
  }

  // "2025-03-01" -> "01.03.2025"; anything that is not an ISO date is shown as it stands.
  function date(value) {
    if (typeof value !== "string" || value === "") return DASH;
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
    return m ? `${m[3]}.${m[2]}.${m[1]}` : value;
  }

  const timeStampFormat = new Intl.DateTimeFormat("de-DE", {
    timeZone: "Europe/Berlin", year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit",
  });

  // UTC time stamps of the stores are shown in German local time.
  function timeStamp(value) {
    if (typeof value !== "string" || value === "") return DASH;
    const parsed = Date.parse(value);
    if (!Number.isFinite(parsed)) return value;
    return timeStampFormat.format(new Date(parsed)) + " Uhr";
  }

  function text(value) {
    if (value === null || value === undefined || value === "") return DASH;
    if (typeof value === "boolean") return value ? "ja" : "nein";
    return String(value);
  }

  // Day numbers since 1970 for ISO dates, for date arithmetic without time zones.
  function dayNumber(iso) {
    if (typeof iso !== "string" || iso.length !== 10) return null;
    const y = +iso.slice(0, 4), m = +iso.slice(5, 7), d = +iso.slice(8, 10);
    if (!y || !m || !d || iso[4] !== "-" || iso[7] !== "-") return null;
    return Math.round(Date.UTC(y, m - 1, d) / 86400000);
  }

  function isoFromDay(day) {
    return new Date(day * 86400000).toISOString().slice(0, 10);
  }

  const PARTY_STYLE = {
    "CDU/CSU": { label: "CDU/CSU", color: "#1f1f1f" },
    CDU: { label: "CDU", color: "#2d2d2d" },
    CSU: { label: "CSU", color: "#0b6fb8" },
    SPD: { label: "SPD", color: "#e3000f" },
    GRUENE: { label: "Grüne", color: "#3f8e26" },
    FDP: { label: "FDP", color: "#d4b000" },
    AfD: { label: "AfD", color: "#0a9bd6" },
    LINKE: { label: "Linke", color: "#be3075" },
    BSW: { label: "BSW", color: "#7d254f" },
    FW: { label: "Freie Wähler", color: "#f08a00" },
    SSW: { label: "SSW", color: "#003c8f" },
    PIRATEN: { label: "Piraten", color: "#ff8800" },
    VOLT: { label: "Volt", color: "#562883" },
    TIERSCHUTZ: { label: "Tierschutzpartei", color: "#00a88f" },
    BIW: { label: "BIW", color: "#a35a00" },
    SONSTIGE: { label: "Sonstige", color: "#9a9a9a" },
  };
  const PARTY_ORDER = ["CDU/CSU", "CDU", "CSU", "SPD", "GRUENE", "FDP", "AfD", "LINKE", "BSW", "FW", "SSW"];

  function hashColor(code) {
    let h = 0;
    for (const ch of String(code)) h = (h * 31 + ch.codePointAt(0)) >>> 0;
    return `hsl(${h % 360}, 55%, 40%)`;
  }

  function partyLabel(code) {
    const style = PARTY_STYLE[code];
    return style ? style.label : String(code ?? "");
  }

  // With an opacity from 0 to 1, as an rgba/hsla colour (for the single polls behind the lines).
  function partyColor(code, opacity) {
    const style = PARTY_STYLE[code];
    if (opacity === undefined) return style ? style.color : hashColor(code);
    if (!style) return hashColor(code).replace("hsl(", "hsla(").replace(")", `, ${opacity})`);
    const hex = style.color.slice(1);
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
    return `rgba(${r}, ${g}, ${b}, ${opacity})`;
  }

  // Familiar parties in their usual order, then the rest alphabetically, "Sonstige" last.
  function compareParties(a, b) {
    const rank = (p) => (p === "SONSTIGE" ? 1000 : PARTY_ORDER.indexOf(p) >= 0 ? PARTY_ORDER.indexOf(p) : 500);
    const ra = rank(a), rb = rank(b);
    if (ra !== rb) return ra - rb;
    return a < b ? -1 : a > b ? 1 : 0;
  }

  // The scraper writes two states in ASCII; the page shows them as they are spelt.
  const STATE_DISPLAY = { "Baden-Wuerttemberg": "Baden-Württemberg", Thueringen: "Thüringen", Bundeslaender: "Bundesländer" };

  function jurisdiction(name) {
    if (name === null || name === undefined || name === "") return "ohne Gebiet";
    return STATE_DISPLAY[name] || String(name);
  }

  function parliament(electionType, juris) {
    const place = jurisdiction(juris);
    if (electionType === "bundestag") return juris === "Deutschland" ? "Bundestag" : `Bundestag – Umfragen in ${place}`;
    if (electionType === "europawahl") return "Europäisches Parlament";
    if (electionType === "landtag") {
      if (juris === "Berlin") return "Abgeordnetenhaus Berlin";
      if (juris === "Bremen" || juris === "Hamburg") return `Bürgerschaft ${place}`;
      return `Landtag ${place}`;
    }
    return `${text(electionType)} ${place}`;
  }

  // Bundestag, Europe, the state parliaments, then the federal polls by state.
  function parliamentRank(electionType, juris) {
    if (electionType === "bundestag" && juris === "Deutschland") return 0;
    if (electionType === "europawahl") return 1;
    if (electionType === "landtag") return 2;
    if (electionType === "bundestag") return 3;
    return 4;
  }

  function compareParliaments(a, b) {
    const r = parliamentRank(a.election_type, a.jurisdiction) - parliamentRank(b.election_type, b.jurisdiction);
    if (r !== 0) return r;
    return jurisdiction(a.jurisdiction).localeCompare(jurisdiction(b.jurisdiction), "de");
  }

  const METHODS = { TOM: "telefonisch und online", CATI: "telefonisch", CAWI: "online", O: "online", T: "telefonisch", F: "persönlich" };

  function method(code) {
    if (!code) return DASH;
    return METHODS[code] ? `${METHODS[code]} (${code})` : String(code);
  }

  function fieldwork(record) {
    if (record.fieldwork_start && record.fieldwork_end) {
      return record.fieldwork_start === record.fieldwork_end
        ? date(record.fieldwork_start)
        : `${date(record.fieldwork_start)} – ${date(record.fieldwork_end)}`;
    }
    return text(record.fieldwork_text);
  }

  const api = {
    DASH, percent, decimal, integer, bytes, date, timeStamp, text, dayNumber, isoFromDay, isNumber,
    partyLabel, partyColor, compareParties, jurisdiction, parliament, compareParliaments, method, fieldwork,
  };
  root.StimmwaageFormat = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
