/*
 * Tests for a usable display by really connecting to it. The chosen Qt platform is looked at
 * first, since some need no display; then the Wayland socket is tried, then the X server. The
 * first one that answers ends the search, otherwise a text for the user gives the reason.
 */
#include "tray/display_probe.hpp"

#include <cstring>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "cache/store/settings.hpp"

namespace stimmwaage::tray {

namespace {

std::optional<std::string> variable(std::string_view name) {
  return cache::non_empty_variable(cache::process_environment, name);
}

// The platforms that open a display of their own; the others (offscreen, minimal, vnc, ...)
// work without one.
bool platform_needs_display() {
  const auto platform = variable("QT_QPA_PLATFORM");
  if (!platform) return true;
  // The value may list several platforms parted by ";" and options after ":"; only the first name
  // is judged, so "xcb:opt" and "xcb;offscreen" both give "xcb".
  const std::string_view name = std::string_view(*platform).substr(0, platform->find_first_of(":;"));
  return name == "xcb" || name.starts_with("wayland");
}

bool wayland_answers(const std::string& display) {
  std::filesystem::path socket_path(display);
  // A bare name lies in the runtime folder: "wayland-0" with /run/user/1000 becomes
  // /run/user/1000/wayland-0.
  if (!socket_path.is_absolute()) {
    const auto runtime = variable("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    socket_path = std::filesystem::path(*runtime) / display;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socket_path.string();
  // Equal length is refused too, because the copy below adds the terminating zero byte.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  // Connecting tells a live server from a socket file left behind, which would still exist but
  // refuse.
  const bool connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return connected;
}

// The X server's answer to a connection, with its authorisation: no value when it accepts.
std::optional<std::string> x_server_refusal(const std::string& display) {
  // The returned connection is never null, even on failure. The error must be read before the
  // disconnect, which frees the object and is needed in both cases.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error == 0) return std::nullopt;
  return fmt::format("DISPLAY={}: der X-Server nimmt keine Verbindung an (xcb-Fehler {})", display, error);
}

}  // namespace

std::optional<std::string> missing_display_reason() {
  if (!platform_needs_display()) return std::nullopt;
  const auto wayland = variable("WAYLAND_DISPLAY");
  // A silent Wayland socket is not final: the X server still gets its turn, and its answer then
  // decides.
  if (wayland && wayland_answers(*wayland)) return std::nullopt;
  const auto x_display = variable("DISPLAY");
  if (x_display) return x_server_refusal(*x_display);
  if (wayland) return fmt::format("WAYLAND_DISPLAY={}: kein Wayland-Server antwortet", *wayland);
  return std::string("weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt");
}

}  // namespace stimmwaage::tray
