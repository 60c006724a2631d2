#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// The absolute address an href stands for on the page at base_url, without its fragment.
// Whitespace around the href and any tab, CR or LF inside it are removed first, as
// browsers do. A reference with a scheme other than http or https (javascript:, mailto:)
// is already absolute and comes back as it is. No value when it cannot be resolved.
std::optional<std::string> resolve_link(std::string_view base_url, std::string_view href);

// The address without "#" and what follows.
std::string drop_fragment(std::string_view url);

// The path component (without query and fragment) by the generic syntax, which every
// text fits: "https://host/a/b.htm?x#y" gives "/a/b.htm", "https://host" the empty text.
std::string url_path(std::string_view url);

}  // namespace stimmwaage::support
