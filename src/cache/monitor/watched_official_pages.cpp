#include "cache/monitor/watched_official_pages.hpp"

namespace stimmwaage::cache {

// SEAM: returns no rows until the watched page catalogue is in the tree.
support::Json watched_official_page_rows(const RuntimePaths&) { return support::Json::array(); }

}  // namespace stimmwaage::cache
