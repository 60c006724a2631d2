/*
 * Feeds argument lists to the parser and compares the three switches it yields; a word that is not
 * spelled exactly, such as --HIDDEN or --hidden=1, is passed over without an error.
 */
#include "tray/command_line.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::tray {
namespace {

TEST(CommandLine, OptionsCountAnywhereOnlyWhenExactAndShowCancelsHidden) {
  struct Case {
    std::vector<std::string> arguments;
    bool self_test, start_hidden, headless;
  };
  // --show wins whether it stands before or after --hidden, so the outcome is known only once the
  // whole list has been read.
  const std::vector<Case> cases = {
      {{}, false, false, false},
      {{"--hidden"}, false, true, false},
      {{"--hidden", "--show"}, false, false, false},
      {{"--show", "x", "--hidden"}, false, false, false},
      {{"--self-test", "--hidden"}, true, true, false},
      {{"--HIDDEN", "-hidden", "--hidden=1", "hidden"}, false, false, false},
      {{"--headless", "--hidden"}, false, true, true},
  };
  for (const auto& example : cases) {
    const auto options = parse_command_line(example.arguments);
    EXPECT_EQ(options.self_test, example.self_test);
    EXPECT_EQ(options.start_hidden(), example.start_hidden);
    EXPECT_EQ(options.headless, example.headless);
  }
}

}  // namespace
}  // namespace stimmwaage::tray
