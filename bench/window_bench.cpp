// Times a test run started in the main window against the same test run with no
// window, on a tree of N files it makes (N/100 folders of 100 empty files), and the
// event loop's longest pause during the window's run.
//
// Usage: QT_QPA_PLATFORM=offscreen window_bench [N] [WORKDIR] [REPETITIONS]
// (or under xvfb-run)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/quiet_host.h"
#include "engine/run_driver.h"
#include "session/application.h"
#include "support/fake_network.h"
#include "support/fake_power.h"
#include "ui/desktop_session.h"
#include "ui/folder_tree.h"
#include "ui/main_window.h"
#include "ui/ui_hooks.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const fs::path root =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "zw-window-bench";
  fs::remove_all(root);
  const fs::path src = root / "quelle", dst = root / "ziel", home = root / "home";
  for (int i = 0; i < files; ++i) {
    const fs::path folder = src / ("d" + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(folder);
    std::ofstream(folder / ("f" + std::to_string(i)));
  }
  fs::create_directories(dst);
  fs::create_directories(home / "Documents");
  // Before any thread starts.
  setenv("HOME", home.c_str(), 1);                               // NOLINT(concurrency-mt-unsafe)
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);      // NOLINT(concurrency-mt-unsafe)
  setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);  // NOLINT(concurrency-mt-unsafe)

  QApplication qt(argc, argv);
  zw::ui::UiHooks& hooks = zw::ui::Hooks();
  hooks.message = [](QWidget*, zw::ui::MessageKind, const QString&) { return true; };
  hooks.registerFileAssociation = [] {};
  zw::Application app(zw::platform::RealFileSystem());
  app.paths = zw::InitialSettingsPaths();
  app.format = zw::FormatSettings::German();
  zw::test::FakePower power;
  zw::test::FakeNetworkDrive drive;
  zw::ui::DesktopSession session(app, power, drive, nullptr);
  session.Show();
  session.Main().Source->OpenPath(QString::fromStdString(src.string()));
  session.Main().Dest->OpenPath(QString::fromStdString(dst.string()));

  const auto headless = [&](zw::RunOutcome (*command)(zw::RunContext&), const fs::path& into) {
    zw::QuietHost host;
    host.OpenPath(zw::Side::Source, src.string());
    host.OpenPath(zw::Side::Dest, into.string());
    zw::RunContext ctx = app.MakeRunContext(host);
    QElapsedTimer t;
    t.start();
    command(ctx);
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
  };
  qint64 worst = 0;
  const auto window = [&] {
    QElapsedTimer t, probe;
    qint64 last = -1;
    QTimer tick;
    // A short period rather than 0: a window that spins would take a processor from the run.
    tick.setInterval(5);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = probe.nsecsElapsed();
      if (last >= 0) worst = std::max(worst, now - last);
      last = now;
    });
    t.start();
    probe.start();
    tick.start();
    session.Main().Testbutclick();
    // A run on the window's thread has ended here; one on its own thread ends when
    // the state says so.
    while (app.state.Running) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
  };
  // Alternating, so that a change of the machine's load falls on both alike.
  const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::vector<double> headlessTimes, windowTimes;
  for (int rep = 0; rep < reps; ++rep) {
    headlessTimes.push_back(headless(zw::Testbutclick, dst));
    windowTimes.push_back(window());
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double bestHeadless = *std::min_element(headlessTimes.begin(), headlessTimes.end());
  const double bestWindow = *std::min_element(windowTimes.begin(), windowTimes.end());
  // The real run last, into a destination of its own: the test runs stay on an empty one.
  const fs::path realDst = root / "ziel-echt";
  fs::create_directories(realDst);
  const double real = headless(zw::Kopierenbutclick, realDst);
  std::printf("files %d  headless real run %.2f s  window test run (median) / it %.2f\n", files,
              real, median(windowTimes) / real);
  std::printf(
      "files %d  headless test run %.2f s (median %.2f)  window test run %.2f s (median %.2f)  "
      "ratio of best %.2f  of medians %.2f  longest event-loop pause %.0f ms\n",
      files, bestHeadless, median(headlessTimes), bestWindow, median(windowTimes),
      bestWindow / bestHeadless, median(windowTimes) / median(headlessTimes),
      static_cast<double>(worst) / 1e6);
  session.Main().close();
  fs::remove_all(root);
  return 0;
}
