#pragma once

#include "support/json_text.hpp"
#include "support/sqlite.hpp"
#include "support/value.hpp"

namespace stimmwaage::cache {

// A database value as JSON: a missing value is null, whole numbers stay integers.
support::Json value_json(const support::Value& value);

// The row as an object with its columns in the query's order.
support::Json row_json(const support::Row& row);

}  // namespace stimmwaage::cache
