#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// Locale-independent number text, the same in JSON, CSV and Markdown.

// The shortest digits that read back to the same double, in plain decimal notation
// (never an exponent), with ".0" for whole numbers: 30.0, 4.9, 100000.0, 0.00001; negative
// zero keeps its sign ("-0.0"). NaN and infinities, which no data of ours should hold, are
// written "nan", "inf" and "-inf" (the JSON writers write null for them instead).
std::string format_real(double value);

// format_real's text, appended to out: large tables write millions of them into one buffer.
void append_real_text(std::string& out, double value);

// Room that write_real_text may need: the longest positional form of a double.
inline constexpr std::size_t REAL_TEXT_CAPACITY = 400;

// format_real's text written to out, which has room for REAL_TEXT_CAPACITY characters; returns
// the end of what it wrote.
char* write_real_text(char* out, double value);

// Reads the whole text as a decimal number ("33.5", "-2", "1e3"); no value when the text
// is not exactly one number or does not fit. No leading blanks or "+" sign; "nan" and "inf"
// are not numbers here.
std::optional<double> parse_real(std::string_view text);
std::optional<std::int64_t> parse_integer(std::string_view text);

}  // namespace stimmwaage::support
