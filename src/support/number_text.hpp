#pragma once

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

// Reads the whole text as a decimal number ("33.5", "-2", "1e3"); no value when the text
// is not exactly one number or does not fit. No leading blanks or "+" sign; "nan" and "inf"
// are not numbers here.
std::optional<double> parse_real(std::string_view text);
std::optional<std::int64_t> parse_integer(std::string_view text);

}  // namespace stimmwaage::support
