// Zwilling: starts the desktop program, or, with a script path and no display,
// runs the script unattended.
#include <clocale>
#include <cstdlib>

#include "persistence/command_line.h"
#if ZW_HAVE_GUI
#include "ui/desktop_app.h"
#endif

namespace {

[[maybe_unused]] bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");  // NOLINT(concurrency-mt-unsafe): before any thread starts
#if ZW_HAVE_GUI
  if (argc > 1 && !HasDisplay()) return zw::RunHeadlessCommandLine(argc, argv);
  return zw::ui::RunDesktop(argc, argv);
#else
  return zw::RunHeadlessCommandLine(argc, argv);
#endif
}
