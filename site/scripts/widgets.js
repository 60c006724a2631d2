// Small building blocks that several sections share.
"use strict";
(function (root) {
  const { el, clear } = root.StimmwaageDom;
  const Format = root.StimmwaageFormat;
  const Model = root.StimmwaageModel;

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
  function chooser(label, options, onChange) {
    const id = `chooser-${Math.random().toString(36).slice(2, 9)}`;
    const select = el("select", { id }, options.map((o) => el("option", { value: o.value }, o.label)));
    select.addEventListener("change", () => onChange(select.value));
    const wrapper = el("div", { className: "chooser" }, el("label", { for: id }, label), select);
    onChange(select.value);
    return wrapper;
  }

  // A chooser over a holder in which show(holder, value) builds the chosen view. The holder is
  // in the page before the first view is built, so that the view can measure itself.
  function chosenView(parent, label, options, show) {
    const holder = el("div");
    parent.appendChild(holder);
    parent.insertBefore(chooser(label, options, (value) => {
      clear(holder);
      show(holder, value);
    }), holder);
  }

  function parliamentOptions(scopes) {
    return scopes.map((s) => ({ value: s.key, label: Format.parliament(s.election_type, s.jurisdiction) }));
  }

  function note(...content) {
    return el("p", { className: "note" }, content);
  }

  // The parties of the observations in their usual order. A page may list hundreds of small
  // parties; with minShare only those that reach it in some observation count, and with max
  // only that many of them, the strongest.
  function parties(observations, { minShare = 0, max = Infinity } = {}) {
    const best = new Map();
    for (const o of observations) {
      for (const [p, v] of o.values) {
        const share = typeof v === "number" ? v : 0;
        if (!best.has(p) || share > best.get(p)) best.set(p, share);
      }
    }
    best.delete(Model.NOT_A_PARTY);
    let list = [...best.keys()].filter((p) => best.get(p) >= minShare);
    if (list.length > max) list = list.sort((a, b) => best.get(b) - best.get(a)).slice(0, max);
    return list.sort(Format.compareParties);
  }

  // A row of buttons of which one is pressed; options: [{value, label}]. onPick(value) runs
  // when another one is pressed.
  function segmented(label, options, current, onPick) {
    const group = el("div", { className: "segmented", role: "group", "aria-label": label }, options.map((o) => {
      const b = el("button", { type: "button", "aria-pressed": String(current === o.value) }, o.label);
      b.addEventListener("click", () => {
        for (const other of group.children) other.setAttribute("aria-pressed", String(other === b));
        onPick(o.value);
      });
      return b;
    }));
    return group;
  }

  root.StimmwaageWidgets = { register, swatch, partyName, figures, chosenView, parliamentOptions, note, parties, segmented };
})(window);
