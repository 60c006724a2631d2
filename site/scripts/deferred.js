// Work that a section does only when the reader first comes to it: when it nears the screen,
// when its anchor is opened, or before printing. Until then the section shows what it will
// compute, so that loading the page costs nothing for it.
"use strict";
(function (root) {
  const { el, clear } = root.StimmwaageDom;

  // Calls build(holder) once, the first time `holder` comes within a screen of view; marks
  // the holder data-computed="true" afterwards.
  function whenVisible(holder, build, waiting = "Wird berechnet, sobald der Abschnitt geöffnet wird …") {
    holder.appendChild(el("p", { className: "loading" }, waiting));
    let done = false;
    const run = () => {
      if (done) return;
      done = true;
      observer.disconnect();
      root.removeEventListener("beforeprint", run);
      clear(holder);
      try {
        build(holder);
      } catch (e) {
        clear(holder);
        holder.appendChild(el("p", { className: "error", role: "alert" }, `Die Berechnung ist fehlgeschlagen: ${e && e.message ? e.message : e}`));
      }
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
