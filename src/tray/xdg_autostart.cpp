/*
 * Switches autostart by writing or deleting a desktop entry, and finds out whether it is on by
 * reading that file back. The command is protected twice on writing: first quoted as an Exec
 * argument, then escaped as a desktop entry value. Reading undoes only the second layer, so two
 * quoted commands meet in the comparison. Without a folder for the entry, autostart counts as off,
 * disabling does nothing and enabling throws.
 */
#include "tray/xdg_autostart.hpp"

#include <map>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "cache/store/settings_location.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ENTRY_GROUP = "[Desktop Entry]";

// Inside a quoted Exec argument these four take a backslash; a "%" would start a field code.
std::string quoted_exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    // The sign is doubled, so a folder named a$b% comes out as "a\$b%%" with its quotes.
    if (c == '%') quoted += '%';
  }
  return quoted + "\"";
}

// Every text value of a desktop entry escapes these so that it stays on one line.
std::string escaped_value(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      // Also doubles the backslashes that quoting added: \$ in the command stands as \\$ in the
      // file.
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Reverses escaped_value and also accepts \s for a space, which escaped_value does not write but
// other programs may.
std::string unescaped_value(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept; this test also keeps the ++i
    // below inside the text.
    if (value[i] != '\\' || i + 1 == value.size()) {
      plain += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': plain += ' '; break;
      case 'n': plain += '\n'; break;
      case 't': plain += '\t'; break;
      case 'r': plain += '\r'; break;
      case '\\': plain += '\\'; break;
      // An unknown escape stays as it was, backslash included.
      default: plain += '\\', plain += value[i];
    }
  }
  return plain;
}

// Returns a view into the argument, so the result is valid only as long as the text behind it.
// Stripping "\r" lets files with Windows line ends be read too.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The keys of the entry's main group, values as written in the file.
std::map<std::string, std::string, std::less<>> entry_keys(const std::string& file) {
  // std::less<> allows a lookup by string_view without building a string for it.
  std::map<std::string, std::string, std::less<>> keys;
  std::istringstream lines(file);
  bool in_entry = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // Each group header switches this on or off, so an Exec key in another group, such as a
      // desktop action, is not taken for the main one.
      in_entry = text == ENTRY_GROUP;
      continue;
    }
    // Splits at the first sign only: "Exec=run --mode=x" gives the key "Exec" and the value "run
    // --mode=x".
    const auto equals = text.find('=');
    if (!in_entry || equals == std::string_view::npos) continue;
    // emplace does not overwrite, so the first of several equal keys counts.
    keys.emplace(trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)));
  }
  return keys;
}

// A missing key and an empty value look the same here. The view points into the map, which has to
// outlive it.
std::string_view value_of(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key) {
  const auto found = keys.find(key);
  return found == keys.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace

XdgAutostart::XdgAutostart(std::optional<fs::path> entry_file, fs::path executable)
    : entry_file_(std::move(entry_file)), executable_(std::move(executable)) {}

bool XdgAutostart::is_autostart_enabled() const {
  if (!entry_file_) return false;
  try {
    const auto keys = entry_keys(support::read_file(*entry_file_));
    // Both mean that the desktop leaves the entry out.
    if (value_of(keys, "Hidden") == "true" || value_of(keys, "X-GNOME-Autostart-enabled") == "false") return false;
    const auto exec = keys.find("Exec");
    // An entry without Exec counts as off. Otherwise the stored command is judged against the one
    // that enable() would write for this executable.
    return exec != keys.end() && names_autostart_command(unescaped_value(exec->second), desktop_exec_command(executable_));
  } catch (const std::exception&) {
    // A std::exception while reading or parsing is taken as "not enabled" and does not reach the
    // caller.
    return false;
  }
}

void XdgAutostart::enable() {
  if (!entry_file_) throw std::runtime_error("no folder for the autostart entry: neither XDG_CONFIG_HOME nor HOME is set");
  // Writes the complete entry anew, so a "Hidden=true" or other changes made to the file by hand
  // are gone afterwards.
  support::write_file_atomically(*entry_file_, desktop_entry(executable_));
}

void XdgAutostart::disable() {
  if (!entry_file_) return;
  std::error_code error;
  // A file that does not exist is no error for remove, so disabling twice is fine; other failures
  // are thrown below.
  fs::remove(*entry_file_, error);
  if (error) throw std::system_error(error, "cannot remove " + entry_file_->string());
}

std::optional<fs::path> xdg_autostart_entry_file(const cache::EnvironmentLookup& environment) {
  const auto config = cache::user_config_folder(environment);
  if (!config) return std::nullopt;
  // Gives autostart/<APP_REG_NAME>.desktop below the user's configuration folder.
  return *config / "autostart" / (std::string(APP_REG_NAME) + ".desktop");
}

std::string desktop_exec_command(const fs::path& executable) {
  // u8string yields UTF-8 in char8_t, which is copied byte by byte into an ordinary string.
  const std::u8string path = executable.u8string();
  return quoted_exec_argument(std::string(path.begin(), path.end())) + " " + std::string(AUTOSTART_OPTION);
}

// Only the Exec value is escaped here; ICON_NAME goes in as it is and must not need escaping.
std::string desktop_entry(const fs::path& executable) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Stimmwaage Monitor\n"
      "Exec={}\n"
      "Icon={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      escaped_value(desktop_exec_command(executable)), ICON_NAME);
}

#ifndef _WIN32
// Compiled on platforms other than Windows. The entry's path is worked out once, here, from the
// process environment.
std::unique_ptr<Autostart> platform_autostart(const fs::path& executable) {
  return std::make_unique<XdgAutostart>(xdg_autostart_entry_file(cache::process_environment), executable);
}
#endif

}  // namespace stimmwaage::tray
