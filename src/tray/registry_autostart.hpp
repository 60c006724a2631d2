#pragma once

#ifdef _WIN32

#include <filesystem>
#include <string>

#include "tray/autostart.hpp"

namespace stimmwaage::tray {

// The value APP_REG_NAME (REG_SZ) under the current user's
// Software\Microsoft\Windows\CurrentVersion\Run key, holding the autostart command.
class RegistryAutostart : public Autostart {
 public:
  explicit RegistryAutostart(const std::filesystem::path& executable);

  bool is_autostart_enabled() const override;
  void enable() override;
  void disable() override;

 private:
  std::string command_;
};

}  // namespace stimmwaage::tray

#endif
