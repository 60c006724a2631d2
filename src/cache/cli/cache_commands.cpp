/*
 * Holds the table that connects each command word with its function, its option check and its need
 * for the lock; the argument parser and the usage text both read it.
 */
#include "cache/cli/cache_commands.hpp"

#include <array>

namespace stimmwaage::cache {

std::span<const CacheCommand> cache_commands() {
  // Static, because callers keep the returned view and pointers into it. The order is also the
  // order of the usage text, and moving the first entry changes what runs without a command.
  static constexpr std::array commands = {
      CacheCommand{"init", "prepare the stores and the site data (the default)", "", run_init_command},
      CacheCommand{"check", "run one change check of the watched pages", "Prüfung fehlgeschlagen: ",
                   run_check_command},
      CacheCommand{"run",
                   "one check as the tray program runs it: on changes, publish the site; without a poll "
                   "database, init first; options: [--target DIR]",
                   "Prüfung fehlgeschlagen: ", run_run_command, run_options_valid},
      CacheCommand{"export", "rebuild the web site's data files", "", run_export_command},
      CacheCommand{"publish",
                   "rebuild the site data and publish the site; options: [--target DIR] "
                   "[--mirror|--no-mirror] [--no-rebuild] [--trigger auto|manual]",
                   "", run_publish_command, publish_options_valid},
      CacheCommand{"label", "print the last publication's label", "", run_label_command, nullptr, false},
  };
  return commands;
}

}  // namespace stimmwaage::cache
