/*
 * Keeps the program's autostart command as one text value in the current user's Run key; outside
 * Windows the code below drops out. The constructor fixes the command as UTF-8, enabling writes it
 * as UTF-16, and the query reads the stored text back, converts it and leaves the comparison to
 * names_autostart_command. Each operation opens the key anew with just the right it needs and
 * closes it on leaving.
 */
#include "tray/registry_autostart.hpp"

#ifdef _WIN32

#include <windows.h>

#include <optional>
#include <string_view>
#include <system_error>

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring wide(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring(); }

std::string utf8(const std::wstring& text) {
  const std::u8string converted = fs::path(text).u8string();
  return std::string(converted.begin(), converted.end());
}

// One open registry key, closed when it goes.
class RegistryKey {
 public:
  RegistryKey(REGSAM access, const char* what) {
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, access, &key_);
    if (status != ERROR_SUCCESS) throw std::system_error(status, std::system_category(), what);
  }
  // Runs only for a key that was opened: when the constructor throws, no destructor follows, so a
  // failed open closes nothing.
  ~RegistryKey() { RegCloseKey(key_); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

const std::wstring& value_name() {
  static const std::wstring name = wide(APP_REG_NAME);
  return name;
}

// The value's text; no value when it is missing or holds no text.
std::optional<std::wstring> read_text(const RegistryKey& key) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), value_name().c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The size is in bytes. One spare character makes up for the rounding down of an odd count: 7
  // bytes give 3 + 1 characters, and those 8 bytes hold them all.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  // Fails, and so counts as no text, when the value has meanwhile become too long for the buffer.
  if (RegQueryValueExW(key.get(), value_name().c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The stored text need not end in a NUL, and may end in several.
  data.resize(size / sizeof(wchar_t));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  return data;
}

}  // namespace

RegistryAutostart::RegistryAutostart(const fs::path& executable) : command_(autostart_command(executable)) {}

bool RegistryAutostart::is_autostart_enabled() const {
  try {
    const RegistryKey key(KEY_QUERY_VALUE, "RegOpenKeyExW");
    const auto data = read_text(key);
    return data && names_autostart_command(utf8(*data), command_);
  } catch (const std::exception&) {
    // A failure to open the key reads as "not enabled" here, while enable() and disable() throw.
    return false;
  }
}

void RegistryAutostart::enable() {
  const RegistryKey key(KEY_SET_VALUE, "RegOpenKeyExW");
  const std::wstring data = wide(command_);
  // The size is in bytes and counts the closing NUL: a command of 10 characters is stored as 22
  // bytes.
  const LSTATUS status = RegSetValueExW(key.get(), value_name().c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(data.c_str()),
                                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) throw std::system_error(status, std::system_category(), "RegSetValueExW");
}

void RegistryAutostart::disable() {
  const RegistryKey key(KEY_SET_VALUE, "RegOpenKeyExW");
  const LSTATUS status = RegDeleteValueW(key.get(), value_name().c_str());
  // A value that is already gone is the state wanted, so disabling twice succeeds.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    throw std::system_error(status, std::system_category(), "RegDeleteValueW");
  }
}

std::unique_ptr<Autostart> platform_autostart(const fs::path& executable) {
  return std::make_unique<RegistryAutostart>(executable);
}

}  // namespace stimmwaage::tray

#endif
