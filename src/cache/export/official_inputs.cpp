#include "cache/export/official_inputs.hpp"

namespace stimmwaage::cache {

using support::Json;

Json export_official_results(const RuntimePaths& /*paths*/, support::Database& /*db*/) { return Json::array(); }

Json export_official_completeness(const RuntimePaths& /*paths*/, const Json& /*rows*/) { return Json::array(); }

Json export_official_pages(const RuntimePaths& /*paths*/, const Json& /*rows*/) { return Json::array(); }

}  // namespace stimmwaage::cache
