/*
 * Covers switching the program's start at login on and off through a desktop entry file. One
 * command, the quoted program path plus --hidden, ties the parts together: enabling writes it into
 * the Exec line, and reading the state compares the stored line with it. The fixture keeps the
 * entry in a temporary folder, so tests can overwrite and damage it without touching the user's
 * configuration. Where the entry belongs is tested apart, with a made-up environment.
 */
#include "tray/autostart.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"
#include "tray/xdg_autostart.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

// The blank in the folder name is what makes the quotes in the command matter.
const fs::path PROGRAM = "/opt/Stimmwaage Monitor/stimmwaage_tray_app";

TEST(AutostartCommandTest, IsTheQuotedExecutableAndTheHiddenOption) {
  EXPECT_EQ(autostart_command(PROGRAM), "\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden");
}

TEST(AutostartCommandTest, StoredDataCountsWithOrWithoutTheOptionAndBlanksAroundIt) {
  const std::string command = autostart_command(PROGRAM);
  // Blanks around the data, a no-break space included, and a missing --hidden are tolerated.
  // Everything else must match exactly: another letter case, missing quotes, a second blank before
  // the option or a further option makes it a different command.
  const std::map<std::string, bool> cases = {
      {command, true},
      {"\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\"", true},
      {"  " + command + " \t\r\n", true},
      {"\u00a0" + command, true},
      {"\"/opt/stimmwaage monitor/stimmwaage_tray_app\" --hidden", false},
      {"\"/opt/Other/stimmwaage_tray_app\" --hidden", false},
      {"/opt/Stimmwaage Monitor/stimmwaage_tray_app --hidden", false},
      {command + " --show", false},
      {"\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\"  --hidden", false},
      {"", false},
  };
  for (const auto& [data, enabled] : cases) EXPECT_EQ(names_autostart_command(data, command), enabled) << data;
}

TEST(XdgAutostartFileTest, LiesInTheConfigFolderThatTheEnvironmentNames) {
  const auto lookup = [](std::map<std::string, std::string> values) {
    // Captures the map by copy, because the returned function is called after the lookup call has
    // ended. A name that is not in the map gives no value, like an unset variable.
    return [values](std::string_view name) -> std::optional<std::string> {
      const auto found = values.find(std::string(name));
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  };
  EXPECT_EQ(xdg_autostart_entry_file(lookup({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}})),
            fs::path("/cfg/autostart/StimmwaageMonitor.desktop"));
  // A relative folder is passed over like an empty one; both fall back to .config under HOME.
  EXPECT_EQ(xdg_autostart_entry_file(lookup({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}})),
            fs::path("/home/u/.config/autostart/StimmwaageMonitor.desktop"));
  EXPECT_EQ(xdg_autostart_entry_file(lookup({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}})),
            fs::path("/home/u/.config/autostart/StimmwaageMonitor.desktop"));
  // With neither variable there is no place for an entry. The last test of this file hands such an
  // absent path to the switch.
  EXPECT_EQ(xdg_autostart_entry_file(lookup({})), std::nullopt);
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  fs::path entry() const { return config_ / "autostart" / "StimmwaageMonitor.desktop"; }
  void write_entry(const std::string& text) const { support::write_file_atomically(entry(), text); }

  // Must stay above autostart_, whose initializer calls entry() and so reads this folder; members
  // are built in the order they are declared.
  testing::TempDir config_;
  XdgAutostart autostart_{entry(), PROGRAM};
};

TEST_F(XdgAutostartTest, EnableAndDisableRoundTrip) {
  EXPECT_FALSE(autostart_.is_autostart_enabled());
  autostart_.set_autostart(true);
  EXPECT_TRUE(autostart_.is_autostart_enabled());
  // Compares the whole text, so a change to a key, its value or the order of the lines shows up
  // here.
  EXPECT_EQ(support::read_file(entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Stimmwaage Monitor\n"
            "Exec=\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\n"
            "Icon=stimmwaage-monitor\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  autostart_.set_autostart(false);
  // Switching off removes the file instead of leaving an entry marked as disabled.
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(autostart_.is_autostart_enabled());
  EXPECT_NO_THROW(autostart_.disable()) << "an entry that is not there is no failure";
  autostart_.enable();
  EXPECT_TRUE(autostart_.is_autostart_enabled());
}

TEST_F(XdgAutostartTest, AnEntryIsReadByTheCommandComparisonAndTheDesktopsOwnSwitches) {
  const std::string head = "[Desktop Entry]\nType=Application\n";
  // An entry is on when the Exec line of its [Desktop Entry] section matches, with blanks around
  // the command ignored even when written as \s or \t, and neither Hidden=true nor
  // X-GNOME-Autostart-enabled=false is set. An Exec line under another section header does not
  // count, and garbage reads as off. The map runs the rows in the order of their text, not as
  // listed.
  const std::map<std::string, bool> entries = {
      {head + "Exec=\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\"\n", true},
      {head + "Exec = \"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden  \r\n", true},
      {head + "Exec=\\s\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\\t\n", true},
      {"# made by hand\n\n" + head + "Exec=\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\n", true},
      {head + "Exec=\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\nHidden=true\n", false},
      {head + "Exec=\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\nX-GNOME-Autostart-enabled=false\n", false},
      {head + "Exec=\"/OPT/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\n", false},
      {head + "Exec=\"/old/place/stimmwaage_tray_app\" --hidden\n", false},
      {head + "[Desktop Action x]\nExec=\"/opt/Stimmwaage Monitor/stimmwaage_tray_app\" --hidden\n", false},
      {head + "Name=no command\n", false},
      {"\xff\xfe garbage \x01", false},
  };
  for (const auto& [text, enabled] : entries) {
    write_entry(text);
    EXPECT_EQ(autostart_.is_autostart_enabled(), enabled) << text;
  }
}

TEST_F(XdgAutostartTest, EnablingReplacesAnEntryThatNamesAMovedProgram) {
  write_entry("[Desktop Entry]\nExec=\"/old/place/stimmwaage_tray_app\" --hidden\n");
  // The old path makes the entry read as off, as in the table above, yet the file is there;
  // enabling has to overwrite it and not stop at its presence.
  autostart_.enable();
  EXPECT_TRUE(autostart_.is_autostart_enabled());
}

TEST_F(XdgAutostartTest, APathWithQuotesDollarsBackslashesAndPercentRoundTrips) {
  const fs::path odd = "/tmp/a \"b\" $HOME `x` 100%\\y/stimmwaage_tray_app";
  XdgAutostart autostart(entry(), odd);
  autostart.enable();
  // Two layers of escaping add up. Within the quoted path a quote, dollar, backtick or backslash
  // gets a backslash in front, then each backslash is doubled for the file. A quote is therefore
  // stored behind two backslashes and the path's single backslash becomes four, while the percent
  // sign is just doubled.
  EXPECT_NE(support::read_file(entry()).find("\nExec=\"/tmp/a \\\\\"b\\\\\" \\\\$HOME \\\\`x\\\\` 100%%\\\\\\\\y/"
                                             "stimmwaage_tray_app\" --hidden\n"),
            std::string::npos)
      << support::read_file(entry());
  EXPECT_TRUE(autostart.is_autostart_enabled());
  // The same file is off for the fixture's program: the state depends on the path in the entry,
  // not on whether a file exists.
  EXPECT_FALSE(autostart_.is_autostart_enabled());
}

TEST_F(XdgAutostartTest, AnEntryThatCannotBeReadOrRemovedReadsAsOffAndFailsTheSwitch) {
  // A folder with something in it takes the entry's place. Asking for the state must stay quiet,
  // while both switches must report that they changed nothing.
  fs::create_directories(entry() / "inside");
  EXPECT_FALSE(autostart_.is_autostart_enabled());
  EXPECT_ANY_THROW(autostart_.disable());
  EXPECT_ANY_THROW(autostart_.enable());
}

TEST(XdgAutostartWithoutHomeTest, IsOffAndCannotBeSwitchedOn) {
  XdgAutostart autostart(std::nullopt, PROGRAM);
  EXPECT_FALSE(autostart.is_autostart_enabled());
  EXPECT_NO_THROW(autostart.disable());
  // Disabling has nothing to remove and succeeds, but enabling must throw, or the caller would
  // believe that the program starts at login.
  EXPECT_THROW(autostart.enable(), std::runtime_error);
}

}  // namespace
}  // namespace stimmwaage::tray
