#include "tray/tray_program.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>

#include "cache/store/runtime_files.hpp"
#include "cache/store/runtime_paths.hpp"
#include "tray/cache_backend.hpp"
#include "tray/command_line.hpp"
#include "tray/headless_monitor.hpp"
#include "tray/qt_text.hpp"
#include "tray/self_test.hpp"
#include "tray/shell_services.hpp"
#include "tray/stimmwaage_tray_app.hpp"
#include "tray/tray_texts.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::tray {

void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

int run_tray_program(int argc, char** argv) {
  const auto options = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  const auto& paths = cache::runtime_paths();
  cache::ensure_runtime_files();
  support::remove_stale_temporary_files(paths.ROOT);
  CacheBackend backend(paths);
  if (options.self_test) {
    backend.initialize_cache();
    prepare_scraper();
    write_self_test(paths);
    return 0;
  }
  std::filesystem::create_directory(paths.CACHE_DIR);

  if (options.headless) {
    QCoreApplication application(argc, argv);
    HeadlessMonitor monitor({backend, shell_settings(paths), default_shell_services()}, std::cout);
    end_process(monitor.run());
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(qt_text(texts::TRAY_ICON_NAME));
  QApplication::setApplicationDisplayName(qt_text(texts::APP_TITLE));
  // Hidden windows count as closed; only "Beenden" ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // The icon appears once a tray host starts; until then only the window leads anywhere.
    std::cerr << "Stimmwaage Monitor: this desktop shows no tray icons (yet); "
                 "without --hidden the main window still comes up, and --headless needs no desktop.\n";
  }
  StimmwaageTrayApp app({backend, shell_settings(paths), default_shell_services()}, options.start_hidden());
  app.start();
  end_process(0);
}

}  // namespace stimmwaage::tray
