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
    // The official results keep the labels of their pages; these are shown like the codes.
    "FREIE WÄHLER": { label: "Freie Wähler", color: "#f08a00" },
    SSW: { label: "SSW", color: "#003c8f" },
    PIRATEN: { label: "Piraten", color: "#ff8800" },
    VOLT: { label: "Volt", color: "#562883" },
    TIERSCHUTZ: { label: "Tierschutzpartei", color: "#00a88f" },
    BIW: { label: "BIW", color: "#a35a00" },
    OEDP: { label: "ÖDP", color: "#ff6400" },
    FAMILIE: { label: "Familienpartei", color: "#c8a000" },
    PARTEI: { label: "Die PARTEI", color: "#b5152b" },
    REP: { label: "Republikaner", color: "#6b4a2b" },
    NICHTWAEHLER_UNENTSCHLOSSEN: { label: "Nichtwähler/Unentschlossene", color: "#b0b0b0" },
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

  // The field period from its parsed dates; the cell text only when it has none.
  function fieldwork(record) {
    return fieldPeriod(record.fieldwork_start, record.fieldwork_end) || text(record.fieldwork_text);
  }

  // The count with the word in the form that goes with it: counted(1, "Seite", "Seiten") is
  // "1 Seite", counted(9000, …) "9.000 Seiten".
  function counted(count, singular, plural) {
    return `${integer(count)} ${count === 1 ? singular : plural}`;
  }

  // Shares without needless zeros: 13 -> "13 %", 4.5 -> "4,5 %".
  const shareFormat = new Intl.NumberFormat("de-DE", { maximumFractionDigits: 2 });
  function share(value) {
    return isNumber(value) ? `${shareFormat.format(value)} %` : DASH;
  }

  // "Union-Gruene" -> "Union-Grüne", a member list "CDU/CSU+AfD+GRUENE" -> "CDU/CSU + AfD + Grüne".
  function coalition(name) {
    if (name === null || name === undefined || name === "") return DASH;
    const text = String(name);
    if (text.includes("+")) return text.split("+").filter(Boolean).map(partyLabel).join(" + ");
    return text.replace(/Gruen/g, "Grün");
  }

  const PAGE_KINDS = {
    bundestag_overview: "Bundestag, Übersicht",
    bundestag_institute: "Bundestag, Institut",
    bundestag_archive: "Bundestag, Archiv",
    bundestag_laender: "Bundestag nach Ländern",
    landtag_index: "Landtage, Übersicht",
    landtag: "Landtag",
    europawahl: "Europawahl",
    other: "andere Seite",
    official_result: "Amtliches Ergebnis",
    official_result_detail: "Amtliches Ergebnis, Detail",
  };

  function pageKind(kind) {
    return PAGE_KINDS[kind] || text(kind);
  }

  // Fixed texts of the data files that write umlauts in ASCII, as a person reads them.
  const SPELLED = [[/\bvollstaendig\b/g, "vollständig"], [/\bUebersicht/g, "Übersicht"], [/\bPrueft\b/g, "Prüft"],
    [/\bkoennen\b/g, "können"], [/\btatsaechlich\b/g, "tatsächlich"], [/\bAeltere\b/g, "Ältere"],
    [/laufende (\S+)-Umfragenabdeckung/g, "laufende Umfragenabdeckung von $1"]];

  function prose(value) {
    if (value === null || value === undefined || value === "") return DASH;
    let out = String(value);
    for (const [pattern, replacement] of SPELLED) out = out.replace(pattern, replacement);
    return out;
  }

  // Shares written into a data text ("FAZ: 10.0%; BILD: 5.5%") in German: "FAZ: 10,0 %; BILD: 5,5 %".
  function sharesInText(value) {
    if (value === null || value === undefined || value === "") return DASH;
    return String(value).replace(/(\d+)\.(\d+)%/g, "$1,$2 %").replace(/(\d)%/g, "$1 %");
  }

  // A local folder as the public page may name it: its last name only.
  function folderName(value) {
    if (typeof value !== "string" || value === "") return DASH;
    const parts = value.split(/[\\/]+/).filter(Boolean);
    return parts.length ? parts[parts.length - 1] : value;
  }

  // The status file's message with its count in the right number.
  function statusMessage(message) {
    if (typeof message !== "string") return text(message);
    let m = /^(\d+) relevante Datenänderungen gefunden$/.exec(message);
    if (m) return `${counted(+m[1], "relevante Datenänderung", "relevante Datenänderungen")} gefunden`;
    m = /^(\d+) HTML-Änderungen ohne Daten-Diff$/.exec(message);
    if (m) return `${counted(+m[1], "geänderte Seite", "geänderte Seiten")} ohne Datenänderung`;
    return message;
  }

  function valuesText(values) {
    const object = values && typeof values === "object" ? values : {};
    return Object.keys(object).sort(compareParties).map((p) => `${partyLabel(p)} ${share(object[p])}`).join(", ");
  }

  // The parties whose value changed: "Grüne 13 % → 14,5 %; BSW – → 4 %".
  function valueChanges(oldValues, newValues) {
    const before = oldValues && typeof oldValues === "object" ? oldValues : {};
    const after = newValues && typeof newValues === "object" ? newValues : {};
    const parties = [...new Set([...Object.keys(before), ...Object.keys(after)])].sort(compareParties);
    const parts = parties.filter((p) => before[p] !== after[p]).map((p) => `${partyLabel(p)} ${share(before[p])} → ${share(after[p])}`);
    return parts.length ? parts.join("; ") : "Werte unverändert";
  }

  function scopeAndDate(entry) {
    const scope = entry.election_type || entry.jurisdiction ? parliament(entry.election_type, entry.jurisdiction) : "";
    const when = entry.publication_date ? date(entry.publication_date) : "";
    return [scope, when].filter(Boolean).join(", ");
  }

  // A change-log entry's title and details as a person reads them; the stored ones stay in the file.
  function changeTitle(entry) {
    const head = { new_observation: "Neue Beobachtung", poll_value_changed: "Werte geändert" }[entry.type];
    const scope = scopeAndDate(entry);
    if (head) return scope ? `${head}: ${scope}` : head;
    if (entry.type === "coalition_majority_flip") {
      const name = String(entry.title || "").replace(/^Mehrheit gekippt: /, "");
      return `Mehrheit gekippt: ${coalition(name)}${scope ? ` (${scope})` : ""}`;
    }
    return text(entry.title);
  }

  function changeDetails(entry) {
    const stored = typeof entry.details === "string" ? entry.details : "";
    if (entry.type === "new_observation") return valuesText(entry.new_values);
    if (entry.type === "poll_value_changed") return valueChanges(entry.old_values, entry.new_values);
    if (entry.type === "coalition_majority_flip") {
      const m = /^([\d.]+)%\/(\d+) Sitze -> ([\d.]+)%\/(\d+) Sitze$/.exec(stored);
      if (m) return `${share(+m[1])} / ${counted(+m[2], "Sitz", "Sitze")} → ${share(+m[3])} / ${counted(+m[4], "Sitz", "Sitze")}`;
    }
    if (entry.type === "data_change_summary") {
      const m = /^(\d+) einzelne Datenveränderungen; Anzeige wurde zusammengefasst\.$/.exec(stored);
      if (m) return `${counted(+m[1], "einzelne Datenänderung", "einzelne Datenänderungen")}; hier zusammengefasst.`;
    }
    if (entry.type === "baseline") {
      const m = /^(\d+) Datenseiten im Manifest$/.exec(stored);
      if (m) return `${counted(+m[1], "Datenseite", "Datenseiten")} im Manifest`;
    }
    return stored;
  }

  // "07.11.–12.11.2025" (one year), "28.12.2024–03.01.2025" (two), "07.11.2025" (one day).
  function fieldPeriod(start, end) {
    const ms = /^(\d{4})-(\d{2})-(\d{2})$/.exec(start || ""), me = /^(\d{4})-(\d{2})-(\d{2})$/.exec(end || "");
    if (!ms || !me) return null;
    if (start === end) return date(start);
    if (ms[1] === me[1]) return `${ms[3]}.${ms[2]}.–${date(end)}`;
    return `${date(start)}–${date(end)}`;
  }

  const api = {
    DASH, percent, decimal, integer, bytes, date, timeStamp, text, dayNumber, isoFromDay, isNumber,
    partyLabel, partyColor, compareParties, jurisdiction, parliament, compareParliaments, method, fieldwork,
    counted, share, coalition, pageKind, prose, folderName, sharesInText, statusMessage, valuesText, valueChanges, changeTitle, changeDetails,
    fieldPeriod,
  };
  root.StimmwaageFormat = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
