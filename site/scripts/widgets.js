// Small building blocks that several sections share.
"use strict";
(function (root) {
  const { el } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;

  root.StimmwaageSections = root.StimmwaageSections || [];

  function register(section) {
    root.StimmwaageSections.push(section);
  }

  function swatch(party) {
    return el("span", { className: "swatch", style: `background:${Format.partyColor(party)}`, "aria-hidden": "true" });
  }

  function partyName(party) {
    return el("span", { className: "party" }, swatch(party), Format.partyLabel(party));
  }

  // Key figures as a definition list: [[label, value or node], ...]
  function figures(items, className = "figures") {
    return el("dl", { className }, items.map(([label, value]) => el("div", null, el("dt", null, label), el("dd", null, value))));
  }

  // A labelled drop-down; options: [{value, label}]. Calls onChange(value) at once and on change.
  function chooser(label, options, onChange, selected) {
    const id = `chooser-${Math.random().toString(36).slice(2, 9)}`;
    const select = el("select", { id }, options.map((o) => el("option", { value: o.value }, o.label)));
    if (selected !== undefined && options.some((o) => o.value === selected)) select.value = selected;
    select.addEventListener("change", () => onChange(select.value));
    const wrapper = el("div", { className: "chooser" }, el("label", { for: id }, label), select);
    onChange(select.value);
    return wrapper;
  }

  function parliamentOptions(scopes) {
    return scopes.map((s) => ({ value: s.key, label: Format.parliament(s.election_type, s.jurisdiction) }));
  }

  function note(text) {
    return el("p", { className: "note" }, text);
  }

  function parties(observations) {
    const set = new Set();
    for (const o of observations) for (const p of o.values.keys()) set.add(p);
    set.delete("NICHTWAEHLER_UNENTSCHLOSSEN");
    return [...set].sort(Format.compareParties);
  }

  root.StimmwaageWidgets = { register, swatch, partyName, figures, chooser, parliamentOptions, note, parties };
})(window);
