#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// Turns the bytes of an answer into UTF-8 text. The charset is taken, in this order, from
// what detection finds in the bytes themselves, from the charset the Content-Type declares
// (a text/* type without one counts as ISO-8859-1), or else UTF-8; but when the detected
// charset leaves bytes unreadable and the declared one reads them all, the declared one wins.
// Bytes that cannot be decoded become U+FFFD. A byte-order mark is dropped.
std::string decode_body(std::string_view body, std::optional<std::string_view> content_type);

// The charset that detection considers most likely, by a name ICU knows: "UTF-8" for bytes
// that are well-formed UTF-8 (plain ASCII included), else uchardet's guess; no value when
// detection finds nothing (an empty body, for instance).
std::optional<std::string> detect_charset(std::string_view body);

// The charset a Content-Type value declares ("text/html; charset=windows-1252"); for a
// text/* type without one, "ISO-8859-1"; otherwise no value.
std::optional<std::string> declared_charset(std::optional<std::string_view> content_type);

// The bytes decoded as the named charset. An unknown charset name reads as UTF-8.
std::string decode_as(std::string_view body, const std::string& charset);

}  // namespace stimmwaage::support
