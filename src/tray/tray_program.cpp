/*
 * Chooses one way to run from the command line and carries it through to an exit status. Settings
 * and runtime paths are read once and handed to the self-test, the headless monitor or the program
 * with windows. Each of these takes the instance lock on the root before it prepares files there
 * or builds a backend, and keeps it until it returns.
 */
#include "tray/tray_program.hpp"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include <fmt/format.h>

#include "cache/store/instance_lock.hpp"
#include "cache/store/runtime_files.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "support/atomic_file.hpp"
#include "support/program_version.hpp"
#include "tray/cache_backend.hpp"
#include "tray/command_line.hpp"
#include "tray/display_probe.hpp"
#include "tray/headless_monitor.hpp"
#include "tray/instance_channel.hpp"
#include "tray/process_signals.hpp"
#include "tray/program_settings.hpp"
#include "tray/qt_text.hpp"
#include "tray/self_test.hpp"
#include "tray/shell_services.hpp"
#include "tray/stimmwaage_tray_app.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

namespace {

constexpr int EXIT_NO_DISPLAY = 2;
constexpr int EXIT_ROOT_IN_USE = 3;

// A std::exception from any step ends in the same place: a failure line on standard output, the
// message on standard error and status 1.
int run_self_test(const cache::RuntimePaths& paths, const ProgramSettings& settings) {
  try {
    const std::optional<cache::InstanceLock> lock = cache::InstanceLock::try_acquire(paths);
    // Thrown rather than returned, so that a root in use is reported as a failed self-test, with
    // status 1 instead of EXIT_ROOT_IN_USE.
    if (!lock) throw std::runtime_error(cache::root_in_use_message(paths));
    cache::ensure_runtime_files(paths);
    support::remove_stale_temporary_files(paths.root);
    CacheBackend backend(paths, settings);
    backend.initialize_cache({});
    prepare_scraper();
    write_self_test(paths);
    std::cout << self_test_line(paths) << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cout << self_test_failure_line(error.what()) << std::endl;
    std::cerr << "Stimmwaage Monitor: " << error.what() << '\n';
    return 1;
  }
}

int run_headless(int argc, char** argv, const cache::RuntimePaths& paths, ProgramSettings& settings) {
  // Declared before the application, the backend and the monitor, so it is destroyed after them
  // and the root stays locked while they shut down.
  const std::optional<cache::InstanceLock> lock = cache::InstanceLock::try_acquire(paths);
  if (!lock) {
    std::cerr << cache::root_in_use_message(paths) << '\n';
    return EXIT_ROOT_IN_USE;
  }
  cache::ensure_runtime_files(paths);
  // Left by a program that was killed; nobody else writes here while the lock is held.
  support::remove_stale_temporary_files(paths.root);
  // Gives an event loop without any GUI, so no display is needed.
  QCoreApplication application(argc, argv);
  CacheBackend backend(paths, settings);
  HeadlessMonitor monitor({backend, shell_settings(paths, settings.loaded()), default_shell_services(paths, settings)},
                          std::cout, std::cerr);
  return monitor.run();
}

int run_with_windows(int argc, char** argv, const cache::RuntimePaths& paths, ProgramSettings& settings,
                     bool start_hidden) {
  // Has to exist before the first widget is made.
  QApplication application(argc, argv);
  QApplication::setApplicationName(qt_text(texts::TRAY_ICON_NAME));
  QApplication::setApplicationDisplayName(qt_text(texts::APP_TITLE));
  // Hidden windows count as closed; the program ends only when asked to.
  QApplication::setQuitOnLastWindowClosed(false);
  const std::optional<cache::InstanceLock> lock = cache::InstanceLock::try_acquire(paths);
  if (!lock) {
    // The root is held by another program. If that one agrees to show its window, this start
    // counts as a success and returns 0; otherwise it ends with status 3.
    if (ask_running_instance_to_show(paths.root)) {
      // fmt::runtime puts off the check of the pattern to run time, so a text whose placeholders
      // do not fit the arguments throws here instead of failing the build.
      std::cout << fmt::format(fmt::runtime(texts::ALREADY_RUNNING_RAISED), paths.root.string()) << std::endl;
      return 0;
    }
    std::cerr << cache::root_in_use_message(paths) << '\n';
    return EXIT_ROOT_IN_USE;
  }
  cache::ensure_runtime_files(paths);
  support::remove_stale_temporary_files(paths.root);
  CacheBackend backend(paths, settings);
  StimmwaageTrayApp app({backend, shell_settings(paths, settings.loaded()), default_shell_services(paths, settings)},
                        start_hidden);
  // The channel and the signal handlers capture app by reference. Being declared after it, they
  // are destroyed before it and cannot call into a dead app.
  const InstanceChannel channel(paths.root, [&app] { app.show_window(); });
  // The same signals as without a desktop: a session's end or a stop button ends it in order.
  const ProcessSignals handlers([&app](int signal) {
    if (signal == SIGUSR1) {
      app.check_now();
    } else if (signal == SIGHUP) {
      app.reload_settings();
    } else {
      // Whichever other signal ProcessSignals delivers ends the program through the app's own
      // exit.
      app.exit_app();
    }
  });
  return app.start();
}

}  // namespace

// The order of the tests decides between options given together: help comes before version, both
// before the settings are read, then the self-test before headless, and headless before windows.
int run_tray_program(int argc, char** argv) {
  // Skips the program name in argv[0], so argc must be at least 1.
  const auto options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::cout << usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << support::version_line("stimmwaage_tray_app");
    return 0;
  }
  // The polling site's address is fixed for the program's life from here on; the other
  // settings until they are read again.
  ProgramSettings settings(cache::load_program_settings(options.config));
  // Problems in the settings are only printed; the start goes on with what was loaded.
  for (const std::string& problem : settings.loaded().problems) std::cerr << problem << '\n';
  const cache::RuntimePaths paths = cache::process_runtime_paths();
  if (options.self_test) return run_self_test(paths, settings);
  if (options.headless) return run_headless(argc, argv, paths, settings);
  // Tested before QApplication is constructed, because that ends the process itself when it cannot
  // reach a display.
  if (const auto reason = missing_display_reason()) {
    std::cerr << texts::NO_DISPLAY << " (" << *reason << ")\n";
    return EXIT_NO_DISPLAY;
  }
  return run_with_windows(argc, argv, paths, settings, options.start_hidden());
}

}  // namespace stimmwaage::tray
