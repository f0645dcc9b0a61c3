// Zwilling: starts the desktop program, or, with a script path and no reachable
// display, runs the script unattended.
#include <malloc.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "session/command_line.h"
#include "session/schedule_command.h"
#if ZW_HAVE_GUI
#include <QCoreApplication>

#include "ui/desktop_app.h"
#include "ui/display_probe.h"
#include "ui/keychain_store.h"
#endif

#if ZW_HAVE_GUI
namespace {

// The desktop program was started where no display can be reached.
constexpr int kExitNoDisplay = 2;

}  // namespace
#endif

#ifdef __SANITIZE_ADDRESS__
// Sanitizer builds only: GIO's own unfreed bytes on the error paths of a GVfs mount
// are reported through glib's allocator alone (glib's frames have no frame pointers).
extern "C" const char* __lsan_default_suppressions() { return "leak:g_malloc0\n"; }
// Standard error carries the program's messages only.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");  // NOLINT(concurrency-mt-unsafe): before any thread starts
  // Blocks of 256 KiB and more are mapped each on its own, whatever was freed before.
  // A scan's recording is made on a worker thread and freed block by block by the
  // thread that replays it; from the worker's heap those blocks would stay with the
  // process until its end, beside the file tables that the replay fills (a third
  // more memory at the peak of a million-file run).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // NOLINT(concurrency-mt-unsafe): no thread yet
  // --help and --version are answered before anything else: no display, no log.
  if (const auto text = zw::InformationOptionText(argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Scheduling needs no display, whether or not one is there.
  if (argc > 1 && argv[1] == zw::kScheduleOption) return zw::RunScheduleCommandLine(argc, argv);
#if ZW_HAVE_GUI
  const zw::ui::DisplayProbe display = zw::ui::ProbeDisplay();
  // A script runs the same without a display, its messages on standard error; the
  // desktop program cannot.
  if (argc > 1 && (!display.reachable || display.invisible)) {
    // The keyring is reached through QtKeychain, whose jobs need Qt's event loop but
    // no display: a core application serves it.
    int qtArgc = 1;
    QCoreApplication core(qtArgc, argv);
    zw::ui::KeychainStore keychain;
    return zw::RunHeadlessCommandLine(argc, argv, &keychain);
  }
  if (!display.reachable) {
    const std::string tried = display.display.empty() ? "keine Anzeige gesetzt" : display.display;
    std::fprintf(stderr,
                 "Zwilling: Keine Anzeige erreichbar (%s). Ohne Anzeige läuft nur ein Skript: "
                 "zwilling <Skriptdatei.zwjob>\n",
                 tried.c_str());
    return kExitNoDisplay;
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): at start, before any thread exists.
  if (display.waylandOnly) setenv("QT_QPA_PLATFORM", "wayland", 1);
  return zw::ui::RunDesktop(argc, argv);
#else
  return zw::RunHeadlessCommandLine(argc, argv, nullptr);
#endif
}
