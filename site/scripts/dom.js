// Building page elements. Every text that comes from the data goes in through text nodes,
// never through markup, so a poll title holding "<script>" is shown as those characters.
"use strict";
(function (root) {
  // Children may be nodes, texts, numbers, nested arrays of them, or null (left out).
  function append(parent, ...children) {
    for (const child of children) {
      if (child === null || child === undefined || child === false) continue;
      if (Array.isArray(child)) append(parent, ...child);
      else if (typeof child === "string" || typeof child === "number") parent.appendChild(document.createTextNode(String(child)));
      else parent.appendChild(child);
    }
    return parent;
  }

  // el("td", {className: "num", title: "…"}, "30,5") — attributes are set as properties or
  // with setAttribute; children are nodes or texts.
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    if (attrs) {
      for (const [name, value] of Object.entries(attrs)) {
        if (value === null || value === undefined || value === false) continue;
        if (name === "className") node.className = value;
        else if (name === "dataset") Object.assign(node.dataset, value);
        else if (name.startsWith("on")) {
          // Handlers come from this code only; a text under an "on…" name would be markup.
          if (typeof value === "function") node.addEventListener(name.slice(2), value);
        }
        else if (name === "style") node.style.cssText = value;
        else node.setAttribute(name, value === true ? "" : String(value));
      }
    }
    append(node, children);
    return node;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  // Only absolute http and https addresses are followed; anything else ("javascript:",
  // relative paths, garbage) stays plain text.
  function safeHttpUrl(value) {
    if (typeof value !== "string") return null;
    const text = value.trim();
    if (!/^https?:\/\//i.test(text)) return null;
    try {
      const url = new URL(text);
      return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
    } catch (e) {
      return null;
    }
  }

  function link(url, label) {
    const href = safeHttpUrl(url);
    const text = label === null || label === undefined || label === "" ? String(url ?? "") : String(label);
    if (!href) return document.createTextNode(text);
    return el("a", { href, rel: "noopener noreferrer external", target: "_blank" }, text);
  }

  function slug(text) {
    return String(text).toLowerCase().normalize("NFKD").replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "");
  }

  const api = { el, append, clear, safeHttpUrl, link, slug };
  root.StimmwaageDom = api;
  if (typeof module !== "undefined" && module.exports) module.exports = api;
})(typeof window !== "undefined" ? window : globalThis);
