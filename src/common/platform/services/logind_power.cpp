// Power-off through systemd-logind on the system bus: no shell, no command line.
#include <systemd/sd-bus.h>

#include "common/platform/services/power.h"

namespace zw::platform {

namespace {

class LogindPowerControl final : public PowerControl {
 public:
  bool PowerOff() override {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, whose compound literal is not C++
    sd_bus_message* reply = nullptr;
    // interactive = false: an unattended batch must not wait for an authentication prompt.
    const int result =
        sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "PowerOff", &error, &reply, "b", 0);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result >= 0;
  }
};

}  // namespace

PowerControl& SystemPowerControl() {
  static LogindPowerControl control;
  return control;
}

}  // namespace zw::platform
