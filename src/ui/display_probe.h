#pragma once
// Whether the GUI platform Qt is about to use can reach its display. Qt aborts the
// process when it cannot connect (an ssh session or a cron job that inherited
// DISPLAY), so the program asks first and chooses the headless batch or a clear
// message instead.
#include <string>

namespace zw::ui {

struct DisplayProbe {
  bool reachable = false;
  std::string display;       // what was tried, for the message ("DISPLAY=:55"); empty if nothing
  bool waylandOnly = false;  // reachable through Wayland only: Qt has to be told to use it
  // A platform that shows nothing to a person (offscreen, minimal): a message box there
  // would wait for an answer nobody can give.
  bool invisible = false;
};

// Looks at QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY as Qt would: a platform that
// needs no display server (offscreen, minimal, eglfs, ...) is reachable; X11 is tried
// with a real connection (which also checks the authorisation), Wayland by its socket
// (and only where Qt's Wayland plugin is installed).
DisplayProbe ProbeDisplay();

}  // namespace zw::ui
