// Notifications over the session bus with sd-bus.
#include <systemd/sd-bus.h>

#include <cstdint>

#include "common/platform/services/notifications.h"

namespace zw::platform {

namespace {

// A server that does not answer must not hold the end of an unattended run for
// the bus's default of 25 seconds.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

class SessionBusNotifierImpl final : public Notifier {
 public:
  bool Notify(const Notification& notification) override {
    sd_bus* bus = nullptr;
    // Without a bus address or socket this fails at once: nothing, no delay.
    if (sd_bus_open_user(&bus) < 0) return false;
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, whose compound literal is not C++
    const std::uint8_t urgency = notification.critical ? 2 : 1;
    int result = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.Notifications",
                                                "/org/freedesktop/Notifications",
                                                "org.freedesktop.Notifications", "Notify");
    if (result >= 0)
      result = sd_bus_message_append(call, "susssasa{sv}i", "Zwilling", 0U, "zwilling",
                                     notification.summary.c_str(), notification.body.c_str(), 0, 2,
                                     "urgency", "y", urgency, "desktop-entry", "s",
                                     "haselwerk-zwilling", -1);
    if (result >= 0) result = sd_bus_call(bus, call, kCallTimeoutMicroseconds, &error, &reply);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result >= 0;
  }
};

}  // namespace

Notifier& SessionBusNotifier() {
  static SessionBusNotifierImpl notifier;
  return notifier;
}

}  // namespace zw::platform
