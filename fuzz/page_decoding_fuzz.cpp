// Page bytes as stored or fetched, with or without a Content-Type: decoding never fails and
// always gives well-formed UTF-8.
#include <cstdlib>
#include <optional>

#include "fuzz_input.hpp"
#include "support/body_decoding.hpp"
#include "support/page_decoding.hpp"
#include "support/utf8.hpp"

namespace {

void require_utf8(const std::string& text) {
  if (!stimmwaage::support::is_valid_utf8(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stimmwaage::support;
  stimmwaage::fuzz::FuzzInput input(data, size);
  const bool with_type = input.choose(2) == 1;
  const std::optional<std::string_view> content_type = with_type ? std::optional(input.line()) : std::nullopt;
  const auto bytes = input.rest();
  require_utf8(decode_page_file(bytes));
  require_utf8(decode_fetched_page(bytes, content_type));
  require_utf8(decode_body(bytes, content_type));
  (void)meta_declared_charset(bytes);
  return 0;
}
