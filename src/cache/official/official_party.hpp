#pragma once

#include <string>
#include <string_view>

namespace stimmwaage::cache {

// The label an official result page gives a party, cleaned of footnote marks (superscript
// digits, "*", a trailing separated number), combining marks and soft hyphens, and mapped to
// the codes the evaluation compares across pages: "CDU/CSU", "GRUENE", "LINKE",
// "FREIE WÄHLER", "Die PARTEI", "ÖDP", "SONSTIGE"; any other label stays in its own case.
std::string clean_official_party(std::string_view label);

// The footnote marks that cells of official result pages carry: superscript digits.
std::string remove_superscript_digits(std::string_view text);

}  // namespace stimmwaage::cache
