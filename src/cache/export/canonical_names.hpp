#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The client name for a poll without one, and for a client given only as "?".
inline constexpr std::string_view NO_CLIENT = "ohne Auftraggeber";

// Exact replacements applied to a client name after its clean-up.
extern const std::array<std::pair<std::string_view, std::string_view>, 18> CLIENT_ALIASES;

// One spelling of a polling institute to its canonical name; the empty text when there is none.
std::string canonical_institute_name(std::optional<std::string_view> name);

// One spelling of a client to its canonical name; never empty ("ohne Auftraggeber").
std::string canonical_client_name(std::optional<std::string_view> name);

// The kind of client a canonical client name stands for ("Partei", "Medien", ...).
std::string client_category(std::string_view canonical_client);

// Replaces a non-empty text institute and a non-null client of every record by its canonical
// name, in place; records without those members stay as they are.
support::Json& normalize_observation_rows(support::Json& records);

// Every run of Unicode white space made one blank, then trimmed.
std::string collapse_white_space(std::string_view text);

}  // namespace stimmwaage::cache
