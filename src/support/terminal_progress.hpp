#pragma once

#include <ostream>
#include <string_view>

namespace stimmwaage::support {

// A progress line on a terminal: each new text rewrites the line in place ("\x1b[K" clears
// what a longer text left); finish ends the line before other output follows.
class TerminalProgress {
 public:
  explicit TerminalProgress(std::ostream& terminal) : terminal_(terminal) {}
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  ~TerminalProgress() { finish(); }

  void show(std::string_view text) {
    terminal_ << '\r' << text << "\x1b[K" << std::flush;
    shown_ = true;
  }
  void finish() {
    if (shown_) terminal_ << '\n' << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& terminal_;
  bool shown_ = false;
};

}  // namespace stimmwaage::support
