// Zwilling: starts the desktop program, or, with a script path and no display,
// runs the script unattended.
#include <clocale>
#include <cstdlib>

#include "persistence/command_line.h"
#if ZW_HAVE_GUI
#include <QCoreApplication>

#include "ui/desktop_app.h"
#include "ui/keychain_store.h"
#endif

namespace {

[[maybe_unused]] bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

#ifdef __SANITIZE_ADDRESS__
// Sanitizer builds only: GIO's own unfreed bytes on the error paths of a GVfs mount
// are reported through glib's allocator alone (glib's frames have no frame pointers).
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc0\n"; }
// Standard error carries the program's messages only.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
#if ZW_HAVE_GUI
  if (argc > 1 && !HasDisplay()) {
    // The keyring is reached through QtKeychain, whose jobs need Qt's event loop but
    // no display: a core application serves it.
    int qtArgc = 1;
    QCoreApplication core(qtArgc, argv);
    zw::ui::KeychainStore keychain;
    return zw::RunHeadlessCommandLine(argc, argv, &keychain);
  }
  return zw::ui::RunDesktop(argc, argv);
#else
  return zw::RunHeadlessCommandLine(argc, argv, nullptr);
#endif
}
