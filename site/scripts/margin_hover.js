// Margins of error on hover: a share cell of a poll table (a cell with data-party in a row with
// data-observation) gets its interval and the change since the institute's previous poll as
// its title when the pointer or the keyboard first reaches it. The institutes' previous polls
// are looked up only then, so the table costs nothing more to show.
"use strict";
(function (root) {
  const Margins = root.StimmwaageMargins;
  const Model = root.StimmwaageModel;

  // polls: Map observation id -> observation shown in the table; latestValues: all values,
  // for the previous polls.
  function attach(table, polls, latestValues) {
    let previous = null;
    const explain = (event) => {
      const cell = event.target.closest ? event.target.closest("td[data-party]") : null;
      if (!cell || cell.title) return;
      const row = cell.closest("tr[data-observation]");
      const poll = row && polls.get(Number(row.dataset.observation));
      if (!poll) return;
      previous = previous || Margins.previousPolls(Model.observationsFromValues(latestValues, (v) => v.row_kind === "poll" && v.publication_date));
      const text = Margins.shareText(poll, cell.dataset.party, previous.get(poll.observation_id));
      if (text) cell.title = text;
    };
    table.addEventListener("mouseover", explain);
    table.addEventListener("focusin", explain);
  }

  root.StimmwaageMarginHover = { attach };
})(window);
