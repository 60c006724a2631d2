#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stimmwaage::support {

enum PatternFlags : unsigned {
  PATTERN_NONE = 0,
  PATTERN_CASELESS = 1u << 0,
  PATTERN_MULTILINE = 1u << 1,
  PATTERN_DOTALL = 1u << 2,
};

// One successful match: byte offsets into the searched text and the captured groups.
class Match {
 public:
  Match(std::string_view subject, std::vector<std::optional<std::pair<std::size_t, std::size_t>>> spans,
        std::shared_ptr<const std::vector<std::pair<std::string, int>>> names);
  std::size_t begin() const;   // offset of the whole match
  std::size_t end() const;     // offset just after it
  std::string_view text() const;
  // No value for a group that did not take part in the match (or does not exist).
  std::optional<std::string_view> group(std::size_t index) const;
  std::optional<std::string_view> group(std::string_view name) const;

 private:
  std::string_view subject_;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> spans_;
  std::shared_ptr<const std::vector<std::pair<std::string, int>>> names_;
};

// A compiled regular expression (PCRE2 in UTF and Unicode-property mode, so \s, \d, \w and \b
// are Unicode-aware). Invalid UTF-8 in a searched text never fails: those bytes simply do not
// match. A search that hits a resource limit counts as no match. Compile once, share freely:
// searching is const and thread-safe.
class Pattern {
 public:
  explicit Pattern(std::string_view expression, unsigned flags = PATTERN_NONE);
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // First match at or after the byte offset start.
  std::optional<Match> search(std::string_view subject, std::size_t start = 0) const;
  // A match that covers the whole text.
  std::optional<Match> full_match(std::string_view subject) const;
  bool contains(std::string_view subject) const { return search(subject).has_value(); }
  // Every non-overlapping match, left to right.
  std::vector<Match> find_all(std::string_view subject) const;
  // Replaces every match by the literal replacement text.
  std::string replace_all(std::string_view subject, std::string_view replacement) const;

 private:
  struct Code;
  std::unique_ptr<Code> code_;
};

// The number a run of decimal digits stands for, any script's digits by their numeric value;
// no value for an empty text, a non-digit, or a number too large for 64 bits.
std::optional<std::int64_t> digits_value(std::string_view digits);

// The same run of decimal digits written with the ASCII digits 0-9 (for number readers that
// only know those); no value for an empty text or a non-digit.
std::optional<std::string> ascii_digits(std::string_view digits);

}  // namespace stimmwaage::support
