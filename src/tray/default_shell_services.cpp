/*
 * Fills the set of callbacks through which the shell reaches the desktop, the preview server, the
 * autostart entry and the settings. State that several callbacks need is held in shared pointers,
 * so it lives as long as the callbacks do. The port search and the server start belong together:
 * the first leaves its listening socket for the second to take over.
 */
#include "tray/shell_services.hpp"

#include <memory>
#include <stdexcept>
#include <optional>

#include <QDesktopServices>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QString>
#include <QUrl>

#include "cache/publish/target_safety.hpp"
#include "tray/autostart.hpp"
#include "tray/cache_backend.hpp"
#include "tray/find_port.hpp"
#include "tray/icon_artwork.hpp"
#include "tray/preview_server.hpp"
#include "tray/qt_text.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

namespace {

std::string platform_autostart_place() {
#ifdef _WIN32
  return "Windows-Autostart";
#else
  return "Autostart beim Anmelden (~/.config/autostart)";
#endif
}

}  // namespace

ShellServices default_shell_services(const cache::RuntimePaths& paths, ProgramSettings& settings) {
  ShellServices services;
  services.make_icon = [](bool alert, int size) { return make_icon(alert, size); };
  // The port is found by listening on it, and that socket is what the server later serves
  // on, so no other program can take the port in between.
  auto found = std::make_shared<std::optional<ListeningSocket>>();
  services.find_port = [found] {
    *found = find_port();
    return (*found)->port();
  };
  services.start_server = [found](const std::filesystem::path& site_dir, int port) -> ServerShutdown {
    std::shared_ptr<PreviewServer> server;
    // The held socket fits only the port it was bound to; any other port is opened afresh.
    if (*found && (*found)->port() == port) {
      server = start_server(site_dir, std::move(**found));
      // Empties the holder once the socket is moved out, so a second start on the same port
      // listens anew instead of using a socket that is gone.
      found->reset();
    } else {
      server = start_server(site_dir, port);
    }
    // The shutdown callback owns the server, which therefore lives until the last copy of the
    // callback is dropped.
    return [server] { server->shutdown(); };
  };
  std::shared_ptr<Autostart> autostart = platform_autostart();
  services.autostart.is_enabled = [autostart] { return autostart->is_autostart_enabled(); };
  services.autostart.set = [autostart](bool enable) { autostart->set_autostart(enable); };
  services.open_url = [](const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  };
  services.tray_available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  services.confirm_exit = [](QWidget* parent) {
    // No is the default button, and only an explicit Yes counts as consent to exit.
    return QMessageBox::question(parent, qt_text(texts::APP_TITLE), qt_text(texts::CONFIRM_EXIT_WITHOUT_TRAY),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  services.autostart_place = platform_autostart_place();
  // The paths are copied, but the settings are held by reference and must outlive the services.
  services.reload_settings = [paths, &settings] { return shell_settings(paths, settings.reload()); };
  services.save_settings = [](const std::filesystem::path& file, const cache::SettingsFile& values) {
    if (file.empty()) throw std::runtime_error("kein Ort für die Einstellungsdatei: weder XDG_CONFIG_HOME noch HOME ist gesetzt");
    cache::write_settings_file(file, values);
  };
  services.publish_target_problem = [paths](const std::filesystem::path& target) {
    // A relative target is resolved against the working directory of this moment: "out" in /srv is
    // tested as /srv/out.
    return cache::publish_target_refusal(paths, paths.site_dir, std::filesystem::absolute(target));
  };
  return services;
}

}  // namespace stimmwaage::tray
