#include "ui/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zw::ui {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool X11Reachable(const std::string& display) {
  if (display.empty()) return false;
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);  // also frees a connection in error state
  return ok;
}

bool WaylandReachable(const std::string& display) {
  if (display.empty()) return false;
  std::string path = display;
  if (path.front() != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + display;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

bool HasWaylandPlugin() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms"));
  return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

// The platform name without its options ("xcb:foo=bar" -> "xcb").
std::string_view PlatformName(std::string_view spec) { return spec.substr(0, spec.find(':')); }

}  // namespace

DisplayProbe ProbeDisplay() {
  const std::string x11 = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  const std::string platforms = Env("QT_QPA_PLATFORM");
  if (!platforms.empty()) {
    // A list separated by ';' is tried in order by Qt; one that works is enough.
    std::string_view rest = platforms;
    DisplayProbe probe;
    while (!rest.empty()) {
      const auto end = rest.find(';');
      const std::string_view name = PlatformName(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (name == "xcb") {
        probe.display = "DISPLAY=" + x11;
        if (X11Reachable(x11)) return {true, probe.display};
      } else if (name.starts_with("wayland")) {
        probe.display = "WAYLAND_DISPLAY=" + wayland;
        if (WaylandReachable(wayland)) return {true, probe.display};
      } else if (!name.empty()) {
        // Needs no display server.
        const bool invisible = name == "offscreen" || name == "minimal";
        return {true, "QT_QPA_PLATFORM=" + std::string(name), false, invisible};
      }
    }
    return probe;
  }
  // Qt's default platform is X11; a Wayland session without X11 is reachable only
  // when the caller asks Qt for Wayland (waylandOnly).
  if (X11Reachable(x11)) return {true, "DISPLAY=" + x11};
  if (WaylandReachable(wayland) && HasWaylandPlugin())
    return {true, "WAYLAND_DISPLAY=" + wayland, true};
  if (!x11.empty()) return {false, "DISPLAY=" + x11};
  return {false, wayland.empty() ? std::string() : "WAYLAND_DISPLAY=" + wayland};
}

}  // namespace zw::ui
