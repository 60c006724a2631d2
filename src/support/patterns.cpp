// Compiles regular expressions with PCRE2, searches UTF-8 text with them, and reads runs of
// decimal digits of any script. A Pattern owns the compiled code, a context with resource limits
// and a table of group names; the searching methods go through Code::run, which turns PCRE2's
// offsets into a Match. Matches share the name table, so they may outlive their Pattern, but they
// only view the searched text, which the caller must keep alive and unchanged. The code unit width
// must be defined before pcre2.h is included, because it selects the 8-bit functions behind the
// generic names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "support/patterns.hpp"

#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <stdexcept>
#include <utility>

#include "support/utf8.hpp"

namespace stimmwaage::support {

namespace {

// Backtracking budget per start position; a runaway pattern gives up after this many steps
// instead of hanging on a long text. The patterns of this program need a tiny fraction of it.
constexpr std::uint32_t MATCH_LIMIT = 1'000'000;
constexpr std::uint32_t DEPTH_LIMIT = 1'000'000;
// PCRE2 counts this limit in KiB, so 64 * 1024 allows 64 MiB of heap for one match.
constexpr std::uint32_t HEAP_LIMIT_KIB = 64 * 1024;

// With PCRE2_MATCH_INVALID_UTF a search passes over broken bytes; with PCRE2_UTF alone,
// pcre2_match would return an error for the whole text.
constexpr std::uint32_t COMPILE_OPTIONS = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

using CodeHandle = std::unique_ptr<pcre2_code, CodeFree>;
using MatchDataHandle = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContextHandle = std::unique_ptr<pcre2_match_context, MatchContextFree>;

using Names = std::vector<std::pair<std::string, int>>;
using Spans = std::vector<std::optional<std::pair<std::size_t, std::size_t>>>;

// Translates our own flag bits to PCRE2's, so that callers need not include pcre2.h; the base
// options stay on whatever the flags say.
std::uint32_t compile_options(unsigned flags) {
  std::uint32_t options = COMPILE_OPTIONS;
  if (flags & PATTERN_CASELESS) options |= PCRE2_CASELESS;
  if (flags & PATTERN_MULTILINE) options |= PCRE2_MULTILINE;
  if (flags & PATTERN_DOTALL) options |= PCRE2_DOTALL;
  return options;
}

// A negative length means that PCRE2 has no text for the code, or that it did not fit the buffer;
// the number is then reported instead.
std::string error_message(int error_code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
  if (length < 0) return "unknown error " + std::to_string(error_code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Throws std::invalid_argument for a malformed expression, with the byte offset at which PCRE2
// gave up. The length is passed along, so the view needs no terminating zero.
CodeHandle compile(std::string_view expression, unsigned flags) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                   compile_options(flags), &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    throw std::invalid_argument("invalid pattern \"" + std::string(expression) + "\" at offset " +
                                std::to_string(error_offset) + ": " + error_message(error_code));
  }
  // JIT is only a speed-up; when it is unavailable the interpreter gives the same results.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return CodeHandle(code);
}

// The context only carries limits. It is filled here and then only read by searches, which is why
// one can serve several threads.
MatchContextHandle limited_context() {
  MatchContextHandle context(pcre2_match_context_create(nullptr));
  if (!context) throw std::bad_alloc();
  pcre2_set_match_limit(context.get(), MATCH_LIMIT);
  pcre2_set_depth_limit(context.get(), DEPTH_LIMIT);
  pcre2_set_heap_limit(context.get(), HEAP_LIMIT_KIB);
  return context;
}

// Copies the names out of the compiled code, whose table would vanish with the Pattern, into a
// list that matches can share.
std::shared_ptr<const Names> group_names(const pcre2_code* code) {
  auto names = std::make_shared<Names>();
  std::uint32_t count = 0;
  std::uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  for (std::uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entry_size;
    // Each entry holds the group number in two big-endian bytes, then the zero-terminated name.
    const int number = (entry[0] << 8) | entry[1];
    names->emplace_back(reinterpret_cast<const char*>(entry + 2), number);
  }
  return names;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Match::Match(std::string_view subject, Spans spans, std::shared_ptr<const Names> names)
    : subject_(subject), spans_(std::move(spans)), names_(std::move(names)) {}

// Span 0 is the whole match; run returns no Match without it, so reading it here cannot fail for a
// Match that run made.
std::size_t Match::begin() const { return spans_.at(0)->first; }

std::size_t Match::end() const { return spans_.at(0)->second; }

std::string_view Match::text() const { return subject_.substr(begin(), end() - begin()); }

// An empty span and an absent one differ: a group that matched nothing gives an empty view, a
// group that took no part gives no value.
std::optional<std::string_view> Match::group(std::size_t index) const {
  if (index >= spans_.size() || !spans_[index]) return std::nullopt;
  const auto [first, last] = *spans_[index];
  return subject_.substr(first, last - first);
}

std::optional<std::string_view> Match::group(std::string_view name) const {
  if (!names_) return std::nullopt;
  for (const auto& [group_name, number] : *names_) {
    if (group_name == name) return group(static_cast<std::size_t>(number));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

struct Pattern::Code {
  CodeHandle code;
  MatchContextHandle context;
  std::shared_ptr<const Names> names;

  std::optional<Match> run(std::string_view subject, std::size_t start, std::uint32_t options) const;
};

// The one place that calls the matcher. Match data is created anew for each call, so concurrent
// searches share nothing that is written to. A start equal to the text's size is allowed, since an
// empty match can lie at the very end.
std::optional<Match> Pattern::Code::run(std::string_view subject, std::size_t start,
                                        std::uint32_t options) const {
  if (start > subject.size()) return std::nullopt;
  MatchDataHandle data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!data) throw std::bad_alloc();
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  int rc = pcre2_match(code.get(), text, subject.size(), start, options, data.get(), context.get());
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The JIT's fixed stack is small; the interpreter keeps its frames on the (limited) heap.
    rc = pcre2_match(code.get(), text, subject.size(), start, options | PCRE2_NO_JIT, data.get(),
                     context.get());
  }
  // Resource limits and every other error read as "no match".
  if (rc <= 0) return std::nullopt;

  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
  Spans spans(pairs);
  // rc is one more than the highest group that was set, so later groups keep their empty span. For
  // "(a)|(b)" on "a", rc is 2 and pairs is 3: spans 0 and 1 are filled and span 2 stays empty.
  for (std::uint32_t i = 0; i < pairs && i < static_cast<std::uint32_t>(rc); ++i) {
    const PCRE2_SIZE first = ovector[2 * i];
    const PCRE2_SIZE last = ovector[2 * i + 1];
    if (first != PCRE2_UNSET && last >= first) spans[i] = std::make_pair(first, last);
  }
  // A \K in a look-ahead can place the start after the end; such a match is not usable.
  if (!spans[0]) return std::nullopt;
  return Match(subject, std::move(spans), names);
}

Pattern::Pattern(std::string_view expression, unsigned flags) : code_(std::make_unique<Code>()) {
  code_->code = compile(expression, flags);
  code_->context = limited_context();
  code_->names = group_names(code_->code.get());
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

std::optional<Match> Pattern::search(std::string_view subject, std::size_t start) const {
  // A moved-from Pattern has no code; it finds nothing instead of crashing.
  if (!code_) return std::nullopt;
  return code_->run(subject, start, 0);
}

// Both anchors are given to the matcher rather than checked afterwards, so it backtracks until the
// whole text fits: "a|ab" fully matches "ab", although a plain search would stop at "a".
std::optional<Match> Pattern::full_match(std::string_view subject) const {
  if (!code_) return std::nullopt;
  return code_->run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

// For "x*" on "ax" this yields an empty match at 0, then "x" at 1 to 2, then an empty match at 2.
// The retry at 2 fails at the end of the text, which ends the loop.
std::vector<Match> Pattern::find_all(std::string_view subject) const {
  std::vector<Match> matches;
  if (!code_) return matches;
  std::size_t position = 0;
  bool after_empty = false;
  while (position <= subject.size()) {
    std::optional<Match> match;
    if (after_empty) {
      // After an empty match, first look for a non-empty one at the same place (so that
      // "x*" finds "x" right after an empty match), and only then move on one character.
      match = code_->run(subject, position, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
      if (!match) {
        if (position == subject.size()) break;
        // Steps over a whole character, not a byte, so that the next search does not start inside
        // a multi-byte sequence.
        position += utf8_character_at(subject, position).length;
        after_empty = false;
        continue;
      }
    } else {
      match = code_->run(subject, position, 0);
      if (!match) break;
    }
    position = match->end();
    after_empty = match->begin() == match->end();
    matches.push_back(std::move(*match));
  }
  return matches;
}

// The replacement is inserted as it stands; "$1" has no special meaning. Replacing "x*" in "ax" by
// "-" gives "-a--", one dash for each of the three matches.
std::string Pattern::replace_all(std::string_view subject, std::string_view replacement) const {
  std::string result;
  result.reserve(subject.size());
  std::size_t copied = 0;
  for (const Match& match : find_all(subject)) {
    result.append(subject.substr(copied, match.begin() - copied));
    result.append(replacement);
    copied = match.end();
  }
  result.append(subject.substr(copied));
  return result;
}

namespace {

// Calls on_digit with the value of every character; false as soon as one is no decimal digit.
template <typename OnDigit>
bool for_each_digit(std::string_view digits, OnDigit on_digit) {
  if (digits.empty()) return false;
  // U8_NEXT works with 32-bit signed indexes, so a longer text is refused before the size is
  // narrowed.
  if (digits.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(digits.data());
  const auto length = static_cast<std::int32_t>(digits.size());
  std::int32_t index = 0;
  while (index < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, index, length, c);
    // U8_NEXT gives a negative value for ill-formed bytes, and u_charDigitValue gives -1 for a
    // character that is no decimal digit; both end the run as a failure.
    const std::int32_t digit = c < 0 ? -1 : u_charDigitValue(c);
    if (digit < 0 || !on_digit(digit)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> digits_value(std::string_view digits) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  const bool ok = for_each_digit(digits, [&value](std::int32_t digit) {
    // Tests before multiplying, because signed overflow is undefined. The maximum ends in 7: with
    // 922337203685477580 read so far, a 7 still fits, while an 8 lowers the bound to
    // 922337203685477579 and is refused.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
    return true;
  });
  if (!ok) return std::nullopt;
  return value;
}

std::optional<std::string> ascii_digits(std::string_view digits) {
  std::string ascii;
  // No character needs more bytes as an ASCII digit than it had, so this room suffices. Leading
  // zeros are kept, and the length is not limited to what 64 bits hold.
  ascii.reserve(digits.size());
  const bool ok = for_each_digit(digits, [&ascii](std::int32_t digit) {
    ascii.push_back(static_cast<char>('0' + digit));
    return true;
  });
  if (!ok) return std::nullopt;
  return ascii;
}

}  // namespace stimmwaage::support
