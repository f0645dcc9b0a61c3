// Not a check: writes pictures of the windows into the folder named by
// ZW_SCREENSHOT_DIR, to look at them. Skipped when it is not set.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "ui/desktop_fixture.h"
#include "ui/main_window.h"
#include "ui/network_dialog.h"
#include "ui/result_window.h"
#include "ui/settings_dialog.h"

namespace zw::ui::test {
namespace {

using Screenshots = DesktopTest;

TEST_F(Screenshots, OfTheWindows) {
  const char* folder = std::getenv("ZW_SCREENSHOT_DIR");
  if (!folder || !*folder) GTEST_SKIP() << "ZW_SCREENSHOT_DIR not set";
  const QString out = QString::fromLocal8Bit(folder) + u'/';
  for (int i = 0; i < 40; ++i)
    work.Write("Projekte/Zwilling/src/datei" + std::to_string(i) + ".cpp", std::string(i * 37, 'x'));
  work.Write("Projekte/Zwilling/ein/sehr/tief/verschachtelter/Ordner/mit/langem/Namen/notiz.txt", "n");
  work.Write("Sicherung/Projekte/Zwilling/src/datei3.cpp", "alt");
  work.Write("Sicherung/Projekte/Zwilling/weg.txt", "alt");
  Start();
  app->settings.Delziel = true;
  app->settings.Shortformat = false;
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  Main().resize(825, 441 + Main().menuBar()->sizeHint().height());
  ClickFolder(Main().Source, work.Path("Projekte"));
  ClickFolder(Main().Dest, work.Path("Sicherung"));
  QTest::qWait(400);  // the trees read their folders in the background
  Main().grab().save(out + "main_window.png");

  // The status bar with its progress bar while the copy pass runs.
  for (int i = 0; i < 400; ++i) work.Write("Projekte/viele/f" + std::to_string(i) + ".txt");
  DuringRun([&] {
    if (Main().StatusText(0) != "Bearbeite Datei 200 ...") return false;
    Main().grab().save(out + "main_window_during_run.png");
    return true;
  });
  Main().Testbutclick();
  QTest::qWait(400);  // the trees read their folders in the background
  Main().grab().save(out + "main_window_after_test.png");
  Results().grab().save(out + "result_window.png");
  Main().resize(640, 400);
  QTest::qWait(400);  // the trees read their folders in the background
  Main().grab().save(out + "main_window_small.png");
  Main().resize(1280, 720);
  QTest::qWait(400);  // the trees read their folders in the background
  Main().grab().save(out + "main_window_large.png");

  QTimer::singleShot(0, &Settings(), [&] {
    Settings().grab().save(out + "settings_dialog.png");
    Settings().close();
  });
  Settings().exec();

  Tnetzwerklaufwerksform& network = session->NetworkDialog();
  QTimer::singleShot(0, &network, [&] {
    network.Benutzername->setText("anna");
    network.Passwort->setText("geheim");
    network.grab().save(out + "network_dialog.png");
    network.close();
  });
  network.exec();
}

}  // namespace
}  // namespace zw::ui::test
