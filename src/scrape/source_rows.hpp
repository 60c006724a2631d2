#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scrape/html_table_reader.hpp"
#include "scrape/records.hpp"
#include "scrape/table_reader.hpp"
#include "support/html_document.hpp"

namespace stimmwaage::scrape {

// Where the rows that a page's normalisers read stand among the page's raw cells. The
// normalisers count tables and rows their own way (the structured tables and their body rows;
// the state overview every tr element of the page's second table element); the raw cells
// count every table element and every listed row. A row is the same when its tr element is.
// Built while the page's document lives; keeps positions only.
class SourceRows {
 public:
  // A page whose tables are not read: no observation has a row.
  SourceRows() = default;
  // The tables as read for the normalisers, their elements in this document and the raw
  // view's; the page's kind tells whether the state overview reads a table of its own.
  SourceRows(const support::HtmlDocument& document, const RawTableView& raw, const std::vector<HtmlTable>& tables,
             PageKind page_kind);

  // The observation's source: the raw table and row of the row it was read from, none for an
  // observation without a row (an overview column) or whose row the raw cells do not list.
  ObservationSource source_of(const Observation& observation) const;

 private:
  using Position = std::optional<std::pair<std::int64_t, std::int64_t>>;
  std::vector<std::vector<Position>> table_rows_;  // per structured table, per body row
  std::vector<Position> own_reader_rows_;          // per tr element of the state overview's table
  bool state_overview_ = false;
};

}  // namespace stimmwaage::scrape
