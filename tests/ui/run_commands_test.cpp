// Runs from the main window: the buttons and keys, the status bar, the result rows
// and their colours, the files on disk, aborting and closing during a run.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "engine/result_rows.h"
#include "session/application.h"
#include "support/log_entries.h"
#include "ui/desktop_fixture.h"
#include "ui/folder_tree.h"
#include "ui/main_window.h"
#include "ui/result_model.h"
#include "ui/result_window.h"
#include "ui/run_controller.h"
#include "ui/window_placement.h"

namespace zw::ui::test {
namespace {

class RunCommandsTest : public DesktopTest {
 protected:
  // Source "quelle" with three files, destination "ziel" holding an orphan; both
  // picked in the trees; the window shown.
  void StartWithTrees() {
    work.Write("quelle/a.txt", "aaa");
    work.Write("quelle/unter/b.txt", "bbbb");
    work.Write("quelle/c.txt", "c");
    work.Write("ziel/quelle/waise.txt", "alt");
    Start();
    session->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    ClickFolder(Main().Source, work.Path("quelle"));
    ClickFolder(Main().Dest, work.Path("ziel"));
  }

  std::vector<ResultRow> Rows() {
    std::vector<ResultRow> rows;
    ResultModel& model = Results().Model();
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(model.rowCount()); ++i)
      rows.push_back(model.Row(i));
    return rows;
  }

  static std::vector<std::string> Names(const std::vector<ResultRow>& rows) {
    std::vector<std::string> names;
    for (const ResultRow& r : rows) names.push_back(r.sourceName + "|" + r.destName);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RunCommandsTest, EnterStartsATestRunThatTouchesNothing) {
  StartWithTrees();
  app->settings.Delziel = true;
  const auto before = work.List();
  QTest::keyClick(Main().Filter, Qt::Key_Return);
  WaitForRun();
  EXPECT_EQ(work.List(), before);
  EXPECT_EQ(Main().windowTitle(), "Zwilling : Aktion beendet.");
  EXPECT_EQ(Main().StatusText(0), "3 Dateien kopiert");
  EXPECT_EQ(Main().StatusText(1), "0 Dateien übersprungen");
  EXPECT_EQ(Main().StatusText(2), "1 Dateien gelöscht 0 Fehler");
  EXPECT_EQ(Main().StatusColor(), QColor(0, 0, 128)) << "navy in a test run";
  EXPECT_FALSE(Main().Progress()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  ASSERT_TRUE(Results().isVisible());
  EXPECT_EQ(Results().windowTitle(), "Zwilling : 3 kopiert, 0 übersprungen, 1 gelöscht 0 Fehler");
  const auto rows = Rows();
  EXPECT_EQ(Names(rows), (std::vector<std::string>{
                             "quelle/a.txt|<nicht existent>", "quelle/c.txt|<nicht existent>",
                             "quelle/unter/b.txt|<nicht existent>", "|quelle/waise.txt"}));
  for (const ResultRow& r : rows)
    EXPECT_EQ(r.color, r.sourceName.empty() ? RowColor::RowWouldDelete : RowColor::RowWouldCopy);
  EXPECT_EQ(Results().Model().rowCount(), 5) << "always one empty row at the end";
  // The view paints the row colour.
  const QModelIndex first = Results().Liste()->model()->index(0, 4);
  const Rgb would = RgbOf(rows[0].color);
  EXPECT_EQ(first.data(Qt::BackgroundRole).value<QColor>(), QColor(would.r, would.g, would.b));
}

TEST_F(RunCommandsTest, KopierenCopiesAndColoursTheRows) {
  StartWithTrees();
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  EXPECT_EQ(work.Read("ziel/quelle/a.txt"), "aaa");
  EXPECT_EQ(work.Read("ziel/quelle/unter/b.txt"), "bbbb");
  EXPECT_TRUE(work.Exists("ziel/quelle/waise.txt")) << "no deletion pass unless asked for";
  EXPECT_EQ(Main().StatusText(0), "3 Dateien kopiert");
  EXPECT_EQ(Main().StatusText(2), "0 Dateien gelöscht 0 Fehler");
  EXPECT_EQ(Main().StatusColor(), QColor(128, 0, 0)) << "dark red in a real run";
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  for (const ResultRow& r : rows) EXPECT_EQ(r.color, RowColor::RowCopied) << r.sourceName;

  // The copies reset the archive bits: the next run copies only the changed file,
  // and its row shows the destination as it was before.
  work.Write("quelle/a.txt", "neu!!");
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  const auto again = Rows();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].sourceName, "quelle/a.txt");
  EXPECT_EQ(ResultSizeText(again[0].sourceSize), "5");
  EXPECT_EQ(again[0].destName, "quelle/a.txt");
  EXPECT_EQ(ResultSizeText(again[0].destSize), "3");
  EXPECT_EQ(work.Read("ziel/quelle/a.txt"), "neu!!");
  EXPECT_EQ(Main().StatusText(1), "2 Dateien übersprungen");
}

TEST_F(RunCommandsTest, AbbrechenDuringTheCopyPassStopsTheRun) {
  for (int i = 0; i < 200; ++i) work.Write("quelle/f" + std::to_string(i) + ".dat", "x");
  StartWithTrees();
  app->settings.Delziel = true;
  bool progressShown = false;
  // Abbrechen is pressed while the copy pass is going on (the caption says so).
  DuringRun([&] {
    if (Main().windowTitle() != "Zwilling : Kopieren....") return false;
    progressShown = progressShown || Main().Progress()->isVisible();
    if (Main().StatusText(0) != "Bearbeite Datei 50 ...") return false;
    QTest::mouseClick(Main().abbrechenbut, Qt::LeftButton);
    return true;
  });
  Main().Kopierenbutclick();
  WaitForRun();
  EXPECT_TRUE(progressShown);
  const auto copied = work.List();
  const auto count = std::count_if(copied.begin(), copied.end(), [](const std::string& p) {
    return p.rfind("ziel/quelle/f", 0) == 0;
  });
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 200);
  EXPECT_TRUE(work.Exists("ziel/quelle/waise.txt"))
      << "the deletion pass is skipped after an abort";
  EXPECT_EQ(Main().windowTitle(), "Zwilling : Aktion beendet.");
  EXPECT_TRUE(Results().isVisible());
  EXPECT_EQ(Results().windowTitle(), "Zwilling : abgebrochen")
      << "no summary caption after an abort";
  EXPECT_TRUE(Main().StatusText(0).startsWith("Abgebrochen, "))
      << Main().StatusText(0).toStdString();
  for (const std::string& line : zw::test::LogEntries(app->log))
    EXPECT_EQ(line.find("Dateien kopiert,"), std::string::npos);
  EXPECT_FALSE(Main().Progress()->isVisible());
}

TEST_F(RunCommandsTest, EscapeAndARunCommandDuringARunDoNotStartASecondRun) {
  for (int i = 0; i < 100; ++i) work.Write("quelle/f" + std::to_string(i) + ".dat", "x");
  StartWithTrees();
  int nestedAttempts = 0;
  DuringRun([&] {
    if (Main().windowTitle() != "Zwilling : Kopieren....") return false;
    ++nestedAttempts;
    QTest::mouseClick(Main().testbut, Qt::LeftButton);  // ignored: a run is in progress
    QTest::keyClick(Main().Filter, Qt::Key_Escape);
    return true;
  });
  Main().Kopierenbutclick();
  WaitForRun();
  EXPECT_EQ(nestedAttempts, 1);
  EXPECT_FALSE(work.Exists("ziel/quelle/f99.dat"));
  const std::vector<std::string> lines = zw::test::LogEntries(app->log);
  const auto settingsBlocks =
      std::count(lines.begin(), lines.end(), std::string("\r\nEinstellungen\r\n"));
  EXPECT_EQ(settingsBlocks, 1) << "the Test click inside the run started nothing";
}

TEST_F(RunCommandsTest, ClosingTheWindowDuringARunStopsItAndSavesTheState) {
  for (int i = 0; i < 100; ++i) work.Write("quelle/f" + std::to_string(i) + ".dat", "x");
  StartWithTrees();
  Main().Filter->setText("*.dat");
  // Asked first: "no" keeps the window and the run; "yes" ends both.
  bool keptOpen = false;
  DuringRun([&] {
    if (Main().windowTitle() != "Zwilling : Kopieren....") return false;
    answerYes = false;
    Main().close();
    keptOpen = Main().isVisible() && !app->state.AbortRequested;
    answerYes = true;
    Main().close();
    return true;
  });
  Main().Kopierenbutclick();
  WaitForRun();
  EXPECT_TRUE(keptOpen);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, MessageKind::Question);
  EXPECT_FALSE(work.Exists("ziel/quelle/f99.dat"));
  EXPECT_TRUE(app->state.AbortRequested);
  EXPECT_FALSE(Results().isVisible()) << "the program is ending";
  const std::string ini = SettingsFileText();
  EXPECT_NE(ini.find("Source=" + work.Path("quelle")), std::string::npos) << ini;
  EXPECT_NE(ini.find("Destination=" + work.Path("ziel")), std::string::npos);
  EXPECT_NE(ini.find("filter=*.dat"), std::string::npos);
}

// The run goes on its own thread: the window's event loop keeps turning, a 0 ms
// timer is never held up for long, however many entries the run handles.
TEST_F(RunCommandsTest, TheWindowAnswersDuringALongRun) {
  for (int i = 0; i < 1500; ++i)
    work.Write("quelle/tief/viele/f" + std::to_string(i) + ".txt", "x");
  StartWithTrees();
  QElapsedTimer clock;
  qint64 last = -1, worst = 0;
  int turns = 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!session->Runs().Busy()) return;
    const qint64 now = clock.nsecsElapsed();
    if (last >= 0) worst = std::max(worst, now - last);
    last = now;
    ++turns;
  });
  clock.start();
  probe.start();
  Main().Kopierenbutclick();
  session->Runs().Wait();  // the window's own event loop, as a user's window has it
  probe.stop();
  EXPECT_EQ(Main().StatusText(0), "1503 Dateien kopiert");
  EXPECT_TRUE(work.Exists("ziel/quelle/tief/viele/f1499.txt"));
  // How often it turns depends on the machine (a sanitizer build turns a few times a
  // second); that it turns, and never stops for long, does not.
  EXPECT_GE(turns, 2) << "the event loop turned during the run";
  EXPECT_LT(worst / 1000000, 1500) << "the longest time the window did not answer, in ms";
}

// What the window changes during a run reaches it at its next polling point, and what
// the run changes itself reaches the window at its end; neither undoes the other.
TEST_F(RunCommandsTest, OptionsChangedDuringARunAndByItBothStay) {
  for (int i = 0; i < 100; ++i) work.Write("quelle/f" + std::to_string(i) + ".dat", "x");
  StartWithTrees();
  Main().Filter->setText("  ");  // blank: the run takes every file and says so
  DuringRun([&] {
    if (Main().windowTitle() != "Zwilling : Kopieren....") return false;
    Main().Action("Keinergebnisfenster1")->trigger();  // read live at the end
    Main().Negatecheck->click();                       // taken at the start
    return true;
  });
  Main().Testbutclick();
  WaitForRun();
  EXPECT_FALSE(Results().isVisible()) << "the tick made during the run counted";
  EXPECT_EQ(Main().StatusText(0), "103 Dateien kopiert") << "the filter of the start";
  EXPECT_EQ(Main().Filter->text(), "*.*");
  EXPECT_TRUE(Main().Negatecheck->isChecked());
  EXPECT_TRUE(app->main.Negatecheck);
  EXPECT_TRUE(app->main.Keinergebnisfenster1);
}

// A backup number the run advanced is in the window's model as soon as it is stored:
// the settings dialog closed while the run goes on writes that model to the same
// file, and must not put the old number back (the next run would clear this run's
// backup folder).
TEST_F(RunCommandsTest, TheSettingsDialogClosedDuringARunKeepsTheAdvancedBackupNumber) {
  Start();
  app->settings.Laufendenummer = 1;
  SettingsDialogFormClose(*app);
  Hooks().message = [this](QWidget*, MessageKind, const QString& text) {
    if (text == "weiter") SettingsDialogFormClose(*app);  // the user closes the dialog
    return true;
  };
  ASSERT_TRUE(session->Runs().Start(
      [](Application& run, RunHost& host) {
        RunContext ctx = run.MakeRunContext(host);
        EXPECT_EQ(ctx.backupNumberAdvanced(2), "");
        host.ShowError("weiter");
      },
      nullptr));
  WaitForRun();
  EXPECT_NE(SettingsFileText().find("laufendenummer=2"), std::string::npos) << SettingsFileText();
  EXPECT_EQ(app->settings.Laufendenummer, 2);
}

// Unsaid, the next run would take the same backup folder again.
TEST_F(RunCommandsTest, ABackupNumberThatCannotBeStoredIsSaidInAnErrorBox) {
  StartWithTrees();
  app->settings.Anzahlbackups = 2;
  app->settings.Laufendenummer = 1;
  const std::filesystem::path settingsFile = app->paths.SettingsFile;
  std::filesystem::remove(settingsFile);
  std::filesystem::create_directories(settingsFile);  // a folder where the file belongs
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  EXPECT_TRUE(work.Exists("ziel/Backup1/quelle/a.txt"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(messages[0].text.startsWith("Laufende Nummer der Sicherung nicht gespeichert: "))
      << messages[0].text.toStdString();
}

TEST_F(RunCommandsTest, MissingFoldersAreReportedInAnErrorBox) {
  work.MakeFolder("ziel");
  Start();
  Main().Dest->OpenPath(QString::fromStdString(work.Path("ziel")));
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_EQ(messages[0].text, "Quellverzeichnis nicht angegeben !");
  EXPECT_EQ(app->log.Count(), 0u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A folder picked in a tree that disappears (a stick pulled out; here removed or
// renamed) stays the selected path, with no neighbour highlighted in its place: the
// next run finds the source missing, or creates the destination anew, and never takes
// another folder.
TEST_F(RunCommandsTest, AFolderThatVanishesStaysTheSelectedPath) {
  for (const bool source : {true, false}) {
    SCOPED_TRACE(source ? "source removed" : "destination renamed");
    StartWithTrees();
    work.Write("nachbar/n.txt", "n");  // a neighbour the tree could fall back on
    FolderTree* tree = source ? Main().Source : Main().Dest;
    const QString path = QString::fromStdString(work.Path(source ? "quelle" : "ziel"));
    if (source) {
      std::filesystem::remove_all(path.toStdString());
    } else {
      std::filesystem::rename(work.Path("ziel"), work.Path("ziel_alt"));
    }
    // The tree sees the folder go from its file system watcher.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree->currentIndex().isValid(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(tree->SelectedPath().toStdString(), path.toStdString());
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
    const QString caption = (source ? Main().Groupbox1 : Main().Groupbox2)->title();
    EXPECT_TRUE(caption.endsWith(source ? "/quelle" : "/ziel")) << caption.toStdString();
    if (const char* pictures = std::getenv("ZW_TEST_PICTURES"))
      Main().grab().save(QString::fromUtf8(pictures) +
                         (source ? "/vanished_source.png" : "/vanished_dest.png"));

    messages.clear();
    Main().Kopierenbutclick();
    WaitForRun();
    if (source) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text.toStdString(), "Quellverzeichnis nicht gefunden !");
      EXPECT_EQ(work.Read("ziel/quelle/waise.txt"), "alt");
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(work.Read("ziel/quelle/a.txt"), "aaa");
      EXPECT_EQ(work.Read("ziel_alt/quelle/waise.txt"), "alt");
    }
    EXPECT_FALSE(work.Exists("nachbar/quelle"));
    Stop();
    for (const auto& entry : std::filesystem::directory_iterator(work.Root()))
      std::filesystem::remove_all(entry.path());
  }
}

TEST_F(RunCommandsTest, FailuresComeFirstInTheStatusBarAndTheCaption) {
  work.Write("quelle/unter/x.txt", "x");
  work.Write("ziel/quelle/unter", "a file where the folder should go");
  StartWithTrees();
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  // Both files below "unter" fail; the engine counts them among those it copied.
  EXPECT_EQ(Main().StatusText(0), "2 Fehler");
  EXPECT_EQ(Main().StatusText(1), "4 Dateien kopiert, 0 übersprungen");
  EXPECT_EQ(Main().StatusText(2), "0 Dateien gelöscht");
  const Rgb failed = RgbOf(RowColor::RowFailed);
  EXPECT_EQ(Main().PanelColor(0), QColor(failed.r, failed.g, failed.b));
  EXPECT_EQ(Results().windowTitle(), "Zwilling : 2 Fehler! 4 kopiert, 0 übersprungen, 0 gelöscht");

  // The next run starts with an empty status bar: nothing of the failures is left
  // while it scans.
  QStringList seenWhileScanning;
  DuringRun([&] {
    if (Main().windowTitle() == "Zwilling : Suche nach Dateien im Quellpfad")
      seenWhileScanning << Main().StatusText(1) << Main().StatusText(2);
    return false;
  });
  work.Write("ziel/quelle/unter", "");  // still in the way
  Main().Testbutclick();
  WaitForRun();
  EXPECT_FALSE(seenWhileScanning.isEmpty());
  for (const QString& text : seenWhileScanning)
    EXPECT_FALSE(text.contains("Fehler")) << text.toStdString();
}

TEST_F(RunCommandsTest, ARefusedRunLeavesNoSearchCaptionAndNoOldSummary) {
  StartWithTrees();
  QTest::mouseClick(Main().testbut, Qt::LeftButton);
  WaitForRun();
  ASSERT_EQ(Main().StatusText(2), "0 Dateien gelöscht 0 Fehler");
  std::filesystem::remove_all(work.Path("quelle"));
  QTest::mouseClick(Main().testbut, Qt::LeftButton);
  WaitForRun();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Quellverzeichnis nicht gefunden !");
  EXPECT_EQ(Main().windowTitle(), "Zwilling");
  EXPECT_EQ(Main().StatusText(2), "");
}

TEST_F(RunCommandsTest, TheProgressBarLeavesTheFileNumberInSight) {
  StartWithTrees();
  Main().SetProgress(1, 2);
  Main().SetStatusText(0, "Bearbeite Datei 233130 ...");
  QApplication::processEvents();
  const QLabel* panel = Main().findChild<QLabel*>("Panel0");
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text()));
  EXPECT_TRUE(Main().Progress()->isVisible());
}

TEST_F(RunCommandsTest, TheResultWindowLeavesTheRunButtonsFreeAndCanBeShownAgain) {
  StartWithTrees();
  QTest::mouseClick(Main().testbut, Qt::LeftButton);
  WaitForRun();
  ASSERT_TRUE(Results().isVisible());
  // On a full HD screen the window goes beside the main window, clear of its buttons
  // (the test screen itself is too small for any place beside it).
  const QRect placed = PlaceBeside(Main().frameGeometry(), Results().frameGeometry().size(),
                                   QRect(0, 0, 1920, 1080));
  for (const QPushButton* button :
       {Main().kopierenbut, Main().testbut, Main().abbrechenbut, Main().rescambut}) {
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_FALSE(placed.intersects(onScreen)) << button->text().toStdString();
  }
  // Every column is in sight at the window's width.
  const QTableView* list = Results().Liste();
  int total = 0;
  for (int c = 0; c < 6; ++c) total += list->columnWidth(c);
  EXPECT_LE(total, list->viewport()->width());
  EXPECT_EQ(list->columnWidth(2), Results().DesignColumnWidth(2)) << "sizes keep their width";

  Results().close();
  EXPECT_FALSE(Results().isVisible());
  Main().Action("Ergebnisfenster1")->trigger();
  EXPECT_TRUE(Results().isVisible());
  EXPECT_EQ(Results().Model().rowCount(), 4) << "the last run's rows";
}

TEST_F(RunCommandsTest, NoResultWindowWhenTicked) {
  StartWithTrees();
  Main().Action("Keinergebnisfenster1")->trigger();
  Main().Testbutclick();
  WaitForRun();
  EXPECT_FALSE(Results().isVisible());
  EXPECT_EQ(Results().Model().rowCount(), 1);
  Main().Action("Keinergebnisfenster1")->trigger();
  Main().Testbutclick();
  WaitForRun();
  EXPECT_TRUE(Results().isVisible());
  EXPECT_EQ(Results().Model().rowCount(), 4);
}

TEST_F(RunCommandsTest, ShortcutsOfTheMenuReachTheirCommands) {
  StartWithTrees();
  QApplication::setActiveWindow(&Main());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  QTest::keyClick(&Main(), Qt::Key_T, Qt::ControlModifier);
  WaitForRun();
  EXPECT_EQ(Main().windowTitle(), "Zwilling : Aktion beendet.");
  EXPECT_FALSE(work.Exists("ziel/quelle/a.txt"));
  // While the window waited for the run, the result window it showed became active.
  QApplication::setActiveWindow(&Main());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  QTest::keyClick(&Main(), Qt::Key_K, Qt::ControlModifier);
  WaitForRun();
  EXPECT_TRUE(work.Exists("ziel/quelle/a.txt"));
}

}  // namespace
}  // namespace zw::ui::test
