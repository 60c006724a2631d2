#pragma once

#include <string>

#include "cache/monitor/check_result.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// What the check command prints for a check result and the status it left:
//   checked_at=<time> changed=<N> page_changes=<P> errors=<E>
//     <type>: <count>            per data-change type, in the order first found
//     page_changed: <url>
//     fetch_error: <url>: <text>
//   status: <the status as compact JSON>
std::string check_report(const CheckResult& result, const support::Json& status);

}  // namespace stimmwaage::cache
