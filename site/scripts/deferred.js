// Work that a section does only when the reader first comes to it: when it nears the screen,
// when its anchor is opened, or before printing. Until then the section shows what it will
// compute, so that loading the page costs nothing for it.
"use strict";
(function (root) {
  const { el, clear } = root.StimmwaageDom;

  // Calls build(holder) once, the first time `holder` comes near the screen; marks the holder
  // data-computed="true" afterwards and records the time taken as the performance measure
  // "stimmwaage-compute-NAME".
  function whenVisible(holder, name, build, waiting = "Wird berechnet, sobald der Abschnitt geöffnet wird …") {
    holder.appendChild(el("p", { className: "loading" }, waiting));
    let done = false;
    const run = () => {
      if (done) return;
      done = true;
      observer.disconnect();
      root.removeEventListener("beforeprint", run);
      clear(holder);
      const started = performance.now();
      try {
        build(holder);
      } catch (e) {
        clear(holder);
        holder.appendChild(el("p", { className: "error", role: "alert" }, `Die Berechnung ist fehlgeschlagen: ${e && e.message ? e.message : e}`));
      }
      performance.measure(`stimmwaage-compute-${name}`, { start: started, end: performance.now() });
      holder.dataset.computed = "true";
    };
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) run();
    }, { rootMargin: "200px 0px" });
    observer.observe(holder);
    root.addEventListener("beforeprint", run);
    return run;
  }

  root.StimmwaageDeferred = { whenVisible };
})(window);
