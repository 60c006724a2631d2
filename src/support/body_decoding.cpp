#include "support/body_decoding.hpp"

#include <algorithm>
#include <memory>

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include "support/ascii_case.hpp"
#include "support/utf8.hpp"

namespace stimmwaage::support {
namespace {

struct DetectorDeleter {
  void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};
using Detector = std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter>;

struct ConverterDeleter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

constexpr UChar REPLACEMENT_CHARACTER = 0xFFFD;
constexpr std::string_view REPLACEMENT_CHARACTER_UTF8 = "\xEF\xBF\xBD";

// ICU's own substitution writes U+001A for many single-byte charsets; the text must carry
// U+FFFD wherever bytes could not be read, whatever the charset.
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*,
                                      int32_t, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close and clone need no output
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &REPLACEMENT_CHARACTER, 1, 0, status);
}

Converter open_converter(const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(charset.c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), &substitute_replacement_character, nullptr, nullptr,
                      nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

std::string_view trim(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}

std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    const std::string_view parameter =
        trim(content_type.substr(start + 1, end == std::string_view::npos ? end : end - start - 1),
             " \t");
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        ascii_lower(trim(parameter.substr(0, equals), " \t")) == "charset") {
      const std::string_view value = trim(parameter.substr(equals + 1), " \t\"'");
      if (!value.empty()) return std::string(value);
    }
    start = end;
  }
  return std::nullopt;
}

bool has_non_ascii(std::string_view body) {
  return std::any_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::optional<std::string> run_detector(std::string_view body) {
  Detector detector(uchardet_new());
  if (!detector) return std::nullopt;
  if (uchardet_handle_data(detector.get(), body.data(), body.size()) != 0) return std::nullopt;
  uchardet_data_end(detector.get());
  const char* name = uchardet_get_charset(detector.get());
  if (name == nullptr || *name == '\0') return std::nullopt;
  // The detector says ASCII for bytes below 0x80 only, which UTF-8 reads the same.
  if (equals_ignoring_ascii_case(name, "ASCII")) return "UTF-8";
  return std::string(name);
}

bool has_replacement_character(std::string_view text) {
  return text.find(REPLACEMENT_CHARACTER_UTF8) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> detect_charset(std::string_view body) {
  if (body.empty()) return std::nullopt;
  // Well-formed multi-byte UTF-8 is practically never text in another charset, while the
  // detector's statistics misname short UTF-8 texts (a lone "GRÜNE" reads as a Mac code page).
  if (has_non_ascii(body) && is_valid_utf8(body)) return "UTF-8";
  return run_detector(body);
}

std::optional<std::string> declared_charset(std::optional<std::string_view> content_type) {
  if (!content_type) return std::nullopt;
  if (auto charset = charset_parameter(*content_type)) return charset;
  if (ascii_lower(trim(*content_type, " \t")).starts_with("text/")) return "ISO-8859-1";
  return std::nullopt;
}

std::string decode_as(std::string_view body, const std::string& charset) {
  Converter converter = open_converter(charset);
  if (!converter) converter = open_converter("UTF-8");
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text(body.data(), static_cast<int32_t>(body.size()), converter.get(), status);
  if (U_FAILURE(status)) text.setToBogus();
  if (!text.isBogus() && text.length() > 0 && text.charAt(0) == 0xFEFF) text.remove(0, 1);
  std::string utf8;
  if (!text.isBogus()) text.toUTF8String(utf8);
  // The text grew by doubling; a page of megabytes is held for a while, so without the slack.
  utf8.shrink_to_fit();
  return utf8;
}

std::string decode_body(std::string_view body, std::optional<std::string_view> content_type) {
  const std::optional<std::string> detected = detect_charset(body);
  const std::optional<std::string> declared = declared_charset(content_type);
  if (!detected) return decode_as(body, declared.value_or("UTF-8"));
  std::string text = decode_as(body, *detected);
  // Detection is a guess from statistics; when its guess leaves bytes unreadable and the
  // charset the server names reads every byte, the server is right.
  if (declared && has_replacement_character(text) && !equals_ignoring_ascii_case(*declared, *detected)) {
    std::string as_declared = decode_as(body, *declared);
    if (!has_replacement_character(as_declared)) return as_declared;
  }
  return text;
}

}  // namespace stimmwaage::support
