// Not a check: writes pictures of the windows into the folder named by
// ZW_SCREENSHOT_DIR, to look at them. Built only on request; scripts/screenshots.sh
// builds and runs it.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "ui/desktop_fixture.h"
#include "ui/large_deletion_dialog.h"
#include "ui/main_window.h"
#include "ui/network_dialog.h"
#include "ui/place_field.h"
#include "ui/result_model.h"
#include "ui/result_window.h"
#include "ui/settings_dialog.h"
#include "ui/versions_dialog.h"

namespace zw::ui::test {
namespace {

using Screenshots = DesktopTest;

// The trees read their folders in the background.
void Settle() { QTest::qWait(400); }

TEST_F(Screenshots, OfTheWindows) {
  const char* folder = std::getenv("ZW_SCREENSHOT_DIR");
  ASSERT_TRUE(folder && *folder) << "ZW_SCREENSHOT_DIR not set";
  const QString out = QString::fromLocal8Bit(folder) + u'/';
  for (int i = 0; i < 40; ++i)
    work.Write("Projekte/Zwilling/src/datei" + std::to_string(i) + ".cpp",
               std::string(i * 37, 'x'));
  work.Write("Projekte/Zwilling/ein/sehr/tief/verschachtelter/Ordner/mit/langem/Namen/notiz.txt",
             "n");
  work.Write("Sicherung/Projekte/Zwilling/src/datei3.cpp", "alt");
  work.Write("Sicherung/Projekte/Zwilling/weg.txt", "alt");
  volumes.mountPoints = {home.MakeFolder("media/tester/USB-STICK")};
  Start();
  app->settings.Delziel = true;
  app->settings.Shortformat = false;
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  Main().resize(825, 441 + Main().menuBar()->sizeHint().height());
  Settle();
  Main().grab().save(out + "first_start.png");
  ClickFolder(Main().Source, work.Path("Projekte"));
  ClickFolder(Main().Dest, work.Path("Sicherung"));
  Settle();
  Main().grab().save(out + "main_window.png");

  // The status bar with its progress bar while the copy pass runs.
  for (int i = 0; i < 400; ++i) work.Write("Projekte/viele/f" + std::to_string(i) + ".txt");
  DuringRun([&] {
    if (Main().StatusText(0) != "Bearbeite Datei 200 ...") return false;
    Main().grab().save(out + "main_window_during_run.png");
    return true;
  });
  Main().Testbutclick();
  WaitForRun();
  Settle();
  Main().grab().save(out + "main_window_after_test.png");
  Results().grab().save(out + "result_window.png");
  // The whole screen: where the result window went beside the main window.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    screen->grabWindow(0).save(out + "screen_after_test.png");
  Main().DestPlace->showPopup();
  Settle();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    screen->grabWindow(0).save(out + "screen_place_list.png");
  Main().DestPlace->lineEdit()->setFocus();
  Main().DestPlace->hidePopup();
  Results().HeaderClicked(2);
  Results().HeaderClicked(2);
  Results().grab().save(out + "result_window_sorted.png");
  // A real run in which a file stands where a folder should go.
  work.Write("Sicherung/Projekte/viele", "im Weg");
  Main().Kopierenbutclick();
  WaitForRun();
  Settle();
  Main().grab().save(out + "main_window_failures.png");
  Results().grab().save(out + "result_window_failures.png");
  Main().resize(640, 400);
  Settle();
  Main().grab().save(out + "main_window_small.png");
  Main().resize(400, 300);
  Settle();
  Main().grab().save(out + "main_window_smallest.png");
  Main().resize(1280, 900);
  Settle();
  Main().grab().save(out + "main_window_grown.png");

  QTimer::singleShot(0, &Settings(), [&] {
    Settings().grab().save(out + "settings_dialog.png");
    // The whole screen: where the dialog stands against the main window.
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(out + "screen_settings_dialog.png");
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

  // The question before a deletion pass that would delete most of the destination.
  LargeDeletion deletion{Side::Dest, 30, {}};
  for (int i = 0; i < 20; ++i)
    deletion.files.push_back(
        {work.Path("Sicherung/Projekte/Alt/" + std::string(i < 8 ? "Bilder/" : "") + "entwurf" +
                   std::to_string(i) + ".odt"),
         1000 + i * 4711});
  SortByFolder(deletion.files);
  LargeDeletionDialog question(deletion, &Main());
  QTimer::singleShot(0, &question, [&] {
    question.grab().save(out + "large_deletion_dialog.png");
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(out + "screen_large_deletion_dialog.png");
    question.reject();
  });
  question.exec();

  // A real run that keeps versions: the result window's context menu on a replaced
  // file, then the versions of the destination.
  app->settings.Versionen = true;
  work.Write("Projekte/Zwilling/src/datei3.cpp", "neuer Inhalt", 1900000000);
  Main().Kopierenbutclick();
  WaitForRun();
  Settle();
  QTableView* list = Results().Liste();
  for (std::size_t i = 0; i < Results().Model().FilledRows(); ++i) {
    if (!Results().KeptVersionOfRow(static_cast<int>(i))) continue;
    list->setCurrentIndex(Results().Model().index(static_cast<int>(i), 0));
    QMenu menu(list);
    menu.addActions(list->actions());
    menu.popup(list->viewport()->mapToGlobal(list->visualRect(list->currentIndex()).center()));
    Settle();
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(out + "screen_result_restore_menu.png");
    menu.close();
    break;
  }
  VersionsDialog versions(app->fs, work.Path("Sicherung"), app->format, &Main());
  versions.show();
  Settle();
  if (QTreeWidgetItem* first = versions.Dateien->topLevelItem(0)) first->setSelected(true);
  Settle();
  versions.grab().save(out + "versions_dialog.png");
}

}  // namespace
}  // namespace zw::ui::test
