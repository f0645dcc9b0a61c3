#pragma once
// Desktop notifications: a short message from a run that nobody watched. Tests
// replace the notifier or give it a private session bus.
#include <string>

namespace zw::platform {

struct Notification {
  std::string summary;
  std::string body;
  bool critical = false;  // urgency 2 instead of 1
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // True when a notification server took it; without one it does nothing.
  virtual bool Notify(const Notification& notification) = 0;
};

// org.freedesktop.Notifications on the user's session bus: DBUS_SESSION_BUS_ADDRESS,
// else $XDG_RUNTIME_DIR/bus, where a timer or cron job finds the desktop's bus.
Notifier& SessionBusNotifier();

}  // namespace zw::platform
