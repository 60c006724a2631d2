#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// The charset a page's own markup declares in its first 1024 bytes, from <meta charset> or
// <meta http-equiv="Content-Type" content="...; charset=...">; no value when it declares none.
std::optional<std::string> meta_declared_charset(std::string_view bytes);

// The text of a stored HTML page whose encoding nothing outside the file records: a
// byte-order mark decides first, then bytes that are valid UTF-8 are taken as UTF-8, then the
// charset the markup declares, then detection. So a page saved as it came over the wire (in
// ISO-8859-1, say) reads the same as one saved after decoding, whose meta element still names
// the old charset. Bytes that cannot be decoded become U+FFFD; the mark is dropped.
std::string decode_page_file(std::string_view bytes);

// The text of a fetched page: a charset that the Content-Type names explicitly decides after a
// byte-order mark; without one the bytes are read as a stored page is.
std::string decode_fetched_page(std::string_view bytes, std::optional<std::string_view> content_type);

// CR LF and lone CR turned into LF.
std::string with_lf_line_ends(std::string_view text);

}  // namespace stimmwaage::support
