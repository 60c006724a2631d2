#pragma once

#include <string>
#include <vector>

#include "support/value.hpp"

namespace stimmwaage::support {

// A small column table (the CSV tables and the tables of the summary report).
struct Table {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;  // each row has one value per column
};

}  // namespace stimmwaage::support
