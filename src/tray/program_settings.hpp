#pragma once

#include <mutex>

#include "cache/store/settings.hpp"

namespace stimmwaage::tray {

// The settings of the running tray program: read at its start, read again when the user asks
// (a signal, the settings window), and taken by the monitor's worker for each step it runs.
// One per program, shared by the shell and its worker thread.
class ProgramSettings {
 public:
  explicit ProgramSettings(cache::LoadedSettings at_start);

  cache::LoadedSettings loaded() const;
  cache::Settings values() const;
  // Reads the settings file again with the process environment; the polling site stays that
  // of the start. Returns what is in force from now on.
  cache::LoadedSettings reload();

 private:
  mutable std::mutex mutex_;
  cache::LoadedSettings loaded_;
};

}  // namespace stimmwaage::tray
