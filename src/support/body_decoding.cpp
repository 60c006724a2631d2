#include "support/body_decoding.hpp"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>
#include <unicode/unistr.h>

#include "support/ascii_case.hpp"

namespace stimmwaage::support {
namespace {

struct DetectorDeleter {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};
using Detector = std::unique_ptr<UCharsetDetector, DetectorDeleter>;

struct ConverterDeleter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

constexpr UChar REPLACEMENT_CHARACTER = 0xFFFD;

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

}  // namespace

std::optional<std::string> detect_charset(std::string_view body) {
  if (body.empty()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  Detector detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return std::nullopt;
  ucsdet_enableInputFilter(detector.get(), true);
  ucsdet_setText(detector.get(), body.data(), static_cast<int32_t>(body.size()), &status);
  const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
  if (U_FAILURE(status) || match == nullptr) return std::nullopt;
  const char* name = ucsdet_getName(match, &status);
  if (U_FAILURE(status) || name == nullptr) return std::nullopt;
  return std::string(name);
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
  return utf8;
}

std::string decode_body(std::string_view body, std::optional<std::string_view> content_type) {
  std::optional<std::string> charset = detect_charset(body);
  if (!charset) charset = declared_charset(content_type);
  return decode_as(body, charset.value_or("UTF-8"));
}

}  // namespace stimmwaage::support
