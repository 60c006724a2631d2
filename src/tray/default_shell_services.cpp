#include "tray/shell_services.hpp"

#include <memory>
#include <optional>

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "tray/autostart.hpp"
#include "tray/find_port.hpp"
#include "tray/icon_artwork.hpp"
#include "tray/preview_server.hpp"

namespace stimmwaage::tray {

ShellServices default_shell_services() {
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
    if (*found && (*found)->port() == port) {
      server = start_server(site_dir, std::move(**found));
      found->reset();
    } else {
      server = start_server(site_dir, port);
    }
    return [server] { server->shutdown(); };
  };
  std::shared_ptr<Autostart> autostart = platform_autostart();
  services.autostart.is_enabled = [autostart] { return autostart->is_autostart_enabled(); };
  services.autostart.set = [autostart](bool enable) { autostart->set_autostart(enable); };
  services.open_url = [](const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  };
  return services;
}

}  // namespace stimmwaage::tray
