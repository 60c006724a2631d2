#include "tray/program_settings.hpp"

#include <utility>

namespace stimmwaage::tray {

ProgramSettings::ProgramSettings(cache::LoadedSettings at_start) : loaded_(std::move(at_start)) {}

cache::LoadedSettings ProgramSettings::loaded() const {
  const std::lock_guard hold(mutex_);
  return loaded_;
}

cache::Settings ProgramSettings::values() const {
  const std::lock_guard hold(mutex_);
  return loaded_.values;
}

cache::LoadedSettings ProgramSettings::reload() {
  const std::lock_guard hold(mutex_);
  // The file is read under the lock, so that two reloads cannot put an older read in force.
  loaded_ = cache::reload_program_settings(loaded_);
  return loaded_;
}

}  // namespace stimmwaage::tray
