#pragma once
// Powering the computer off: the only action of the program with an effect beyond
// its files. Tests always use a fake.

namespace zw::platform {

class PowerControl {
 public:
  virtual ~PowerControl() = default;
  // Asks the system to power off; true when the request was accepted.
  virtual bool PowerOff() = 0;
};

// systemd-logind's PowerOff over the system bus.
PowerControl& SystemPowerControl();

}  // namespace zw::platform
