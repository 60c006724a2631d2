/*
 * Both directions convert the UTF-8 text to UTF-16, let ICU map it in place and convert back, so
 * the result can differ from the input in byte length.
 */
#include "support/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>

namespace stimmwaage::support {
namespace {

// ICU counts in 32-bit lengths; a text beyond that is left as it is.
template <typename CaseMapping>
std::string mapped_case(std::string_view text, CaseMapping map) {
  // Tested before the cast to int32_t below, which would otherwise yield a wrong length.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::string(text);
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  map(unicode);
  std::string result;
  unicode.toUTF8String(result);
  return result;
}

}  // namespace

// The root locale makes the result independent of the machine's language; Turkish rules, for
// example, would map "i" to a dotted capital.
std::string upper_case(std::string_view text) {
  return mapped_case(text, [](icu::UnicodeString& unicode) { unicode.toUpper(icu::Locale::getRoot()); });
}

std::string lower_case(std::string_view text) {
  return mapped_case(text, [](icu::UnicodeString& unicode) { unicode.toLower(icu::Locale::getRoot()); });
}

}  // namespace stimmwaage::support
