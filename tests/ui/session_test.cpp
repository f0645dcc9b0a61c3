// The program run as a whole: state kept from one start to the next, the log and
// script commands with their file dialogs, running a script with power-off, and
// command-line mode with a display.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <ctime>
#include <filesystem>

#include "persistence/ini_file.h"
#include "persistence/state_database.h"
#include "persistence/unit_files.h"
#include "ui/desktop_fixture.h"
#include "ui/main_window.h"
#include "ui/result_window.h"
#include "ui/settings_dialog.h"

namespace zw::ui::test {
namespace {

class SessionTest : public DesktopTest {
 protected:
  void PickFolders(const std::string& source, const std::string& dest) {
    Main().Source->OpenPath(QString::fromStdString(source));
    Main().Dest->OpenPath(QString::fromStdString(dest));
  }
};

TEST_F(SessionTest, AtFirstStartTheResultWindowIsNoWiderThanTheMainWindowAndCentredOnIt) {
  Start();
  EXPECT_LE(Results().frameGeometry().width(), Main().frameGeometry().width());
  EXPECT_LE(std::abs(Results().frameGeometry().center().x() - Main().frameGeometry().center().x()),
            1);
  // With a narrow font the design width is kept.
  EXPECT_GE(Results().width(), std::min(692, Main().width()));
}

TEST_F(SessionTest, EverythingIsAsTheUserLeftItAtTheNextStart) {
  const std::string source = work.MakeFolder("quelle"), dest = work.MakeFolder("ziel");
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  PickFolders(source, dest);
  Main().Filter->setText("*.jpg;*.png");
  Main().Optionen->button(6)->click();
  Main().Auswahl->button(1)->click();
  Main().Negatecheck->click();
  Main().Action("Keinergebnisfenster1")->trigger();
  Main().Action("Shortformat")->trigger();
  Main().resize(700, 520);
  Main().move(40, 30);
  Results().show();
  Results().Liste()->setColumnWidth(0, 222);
  Results().Liste()->setColumnWidth(5, 61);
  Results().move(70, 80);
  Results().close();  // hides and stores position and widths
  EXPECT_FALSE(Results().isVisible());
  const QRect geometry = Main().geometry();

  Restart();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  EXPECT_EQ(Main().Source->SelectedPath().toStdString(), source);
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), dest);
  EXPECT_EQ(Main().Groupbox2->title().toStdString(), "Nach: " + dest);
  EXPECT_EQ(Main().Filter->text(), "*.jpg;*.png");
  EXPECT_EQ(Main().Optionen->checkedId(), 6);
  EXPECT_TRUE(Main().Dateedit->isEnabled());
  EXPECT_EQ(Main().Auswahl->checkedId(), 1);
  EXPECT_TRUE(Main().Negatecheck->isChecked());
  EXPECT_TRUE(Main().Action("Keinergebnisfenster1")->isChecked());
  EXPECT_FALSE(Main().Action("Shortformat")->isChecked());
  EXPECT_EQ(Main().size(), geometry.size());
  EXPECT_EQ(Main().pos(), QPoint(40, 30));
  EXPECT_EQ(Results().ColumnWidth(0), 222);
  EXPECT_EQ(Results().ColumnWidth(5), 61);
  EXPECT_EQ(Results().ColumnWidth(1), Results().DesignColumnWidth(1));
  EXPECT_EQ(Results().pos(), QPoint(70, 80));
  EXPECT_EQ(ReadIniKey(app->paths.SettingsFile, "Ergebnis", "Spaltenbreite0").value_or(""), "222");
}

TEST_F(SessionTest, AFolderRemovedSinceTheLastRunIsIgnored) {
  const std::string source = work.MakeFolder("weg"), dest = work.MakeFolder("ziel");
  Start();
  PickFolders(source, dest);
  Restart();
  ASSERT_EQ(Main().Source->SelectedPath().toStdString(), source);
  std::filesystem::remove(source);
  Restart();
  EXPECT_EQ(Main().Source->SelectedPath(), "");
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), dest);
}

TEST_F(SessionTest, LogIsSavedWhereTheUserChoosesAndOpened) {
  work.Write("quelle/a.txt");
  Start();
  PickFolders(work.Path("quelle"), work.MakeFolder("ziel"));
  Main().Testbutclick();
  WaitForRun();
  Main().Testbutclick();
  WaitForRun();

  // Cancelled: nothing written, nothing opened.
  Main().Action("Logspeichern1")->trigger();
  ASSERT_EQ(fileDialogs.size(), 1u);
  EXPECT_TRUE(fileDialogs[0].save);
  EXPECT_EQ(fileDialogs[0].initialPath.toStdString(), home.Path("Documents/zwillinglogfile.txt"));
  EXPECT_TRUE(fileDialogs[0].filter.isEmpty());
  EXPECT_TRUE(openedUrls.empty());

  work.Write("protokoll.txt", "alter Inhalt");
  fileDialogAnswer = QString::fromStdString(work.Path("protokoll.txt"));
  Main().Action("Logspeichern1")->trigger();
  const std::string text = work.Read("protokoll.txt");
  EXPECT_EQ(text.find("alter Inhalt"), std::string::npos) << "replaced";
  EXPECT_NE(text.find("Kopiert würde " + work.Path("quelle/a.txt")), std::string::npos) << text;
  const auto second = text.find("\r\nEinstellungen\r\n", text.find("\r\nEinstellungen\r\n") + 1);
  EXPECT_NE(second, std::string::npos) << "both runs, in order";
  ASSERT_EQ(openedUrls.size(), 1u);
  EXPECT_EQ(openedUrls[0], QUrl::fromLocalFile(fileDialogAnswer));

  // A place that cannot be written is reported, and nothing is opened.
  fileDialogAnswer = QString::fromStdString(work.Path("fehlt/ordner/log.txt"));
  Main().Action("Logspeichern1")->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_EQ(openedUrls.size(), 1u);

  Main().Action("Logzurcksetzen1")->trigger();
  EXPECT_EQ(app->log.Count(), 0u);
}

TEST_F(SessionTest, ABuiltScriptRunsItsJobsAndPowersOffWhenTicked) {
  work.Write("fotos/bild.jpg", "jpg");
  work.Write("texte/brief.txt", "txt");
  const std::string ziel1 = work.MakeFolder("ziel1"), ziel2 = work.MakeFolder("ziel2");
  Start();
  PickFolders(work.Path("fotos"), ziel1);
  Main().Action("Jobanhngen1")->trigger();
  PickFolders(work.Path("texte"), ziel2);
  Main().Action("Shutdownmnu")->trigger();
  Main().Action("Jobanhngen1")->trigger();
  EXPECT_EQ(app->script.Nummer, 2);
  EXPECT_EQ(Main().StatusText(0),
            QString::fromStdString("Job an " + app->script.Scriptname + " angehängt"));

  fileDialogAnswer = QString::fromStdString(work.Path("nacht"));
  Main().Action("Scripdateispeichern1")->trigger();
  ASSERT_EQ(fileDialogs.size(), 1u);
  EXPECT_EQ(fileDialogs[0].filter, "Einstellungen (*.zwjob)");
  EXPECT_EQ(fileDialogs[0].defaultSuffix, "zwjob");
  EXPECT_EQ(fileDialogs[0].initialPath.toStdString(),
            app->paths.DocumentsFolder + "LastScript.zwjob");
  const std::string saved = work.Path("nacht");  // the real dialog appends the suffix itself
  EXPECT_EQ(ReadIniKey(saved, "Allgemein", "Anzahl").value_or(""), "2");

  // A fresh start opens the saved script and runs it.
  Restart();
  fileDialogAnswer = QString::fromStdString(saved);
  Main().Action("Srciptdateiffnen1")->trigger();
  EXPECT_EQ(app->script.Scriptname, saved);
  EXPECT_EQ(app->script.Nummer, 2);
  session->Show();
  Main().Action("Scripdateiausfhren1")->trigger();
  WaitForRun();
  EXPECT_EQ(work.Read("ziel1/fotos/bild.jpg"), "jpg");
  EXPECT_EQ(work.Read("ziel2/texte/brief.txt"), "txt");
  EXPECT_EQ(power.calls, 1) << "the last job carries the power-off tick";
  EXPECT_FALSE(Main().isVisible()) << "and the program ends";
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), ziel2) << "the last job's folders stay";
}

// Unsaid, the script's next run would take the same backup folder again.
TEST_F(SessionTest, AScriptFromTheMenuSaysWhatItsJobsCouldNotStore) {
  work.Write("quelle/a.txt", "a");
  Start();
  app->settings.Anzahlbackups = 2;
  app->settings.Laufendenummer = 1;
  PickFolders(work.Path("quelle"), work.MakeFolder("ziel"));
  Main().Action("Jobanhngen1")->trigger();
  const std::filesystem::path settingsFile = app->paths.SettingsFile;
  std::filesystem::remove(settingsFile);
  std::filesystem::create_directories(settingsFile);  // a folder where the file belongs
  session->Show();
  Main().Action("Scripdateiausfhren1")->trigger();
  WaitForRun();
  EXPECT_EQ(work.Read("ziel/Backup1/quelle/a.txt"), "a");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(
      messages[0].text.startsWith("Job 1: Laufende Nummer der Sicherung nicht gespeichert: "))
      << messages[0].text.toStdString();
}

TEST_F(SessionTest, CommandLineModeShowsTheMainWindowOnlyWhileTheScriptRuns) {
  work.Write("quelle/a.txt", "a");
  work.MakeFolder("ziel");
  Start();
  PickFolders(work.Path("quelle"), work.Path("ziel"));
  Main().Action("Jobanhngen1")->trigger();
  // Job 2 names a source that does not exist: its input check fails.
  PickFolders(work.Path("quelle"), work.Path("ziel"));
  Main().Action("Jobanhngen1")->trigger();
  fileDialogAnswer = QString::fromStdString(work.Path("job.zwjob"));
  Main().Action("Scripdateispeichern1")->trigger();
  WriteIniKey(work.Path("job.zwjob"), "Optionen2", "Source", work.Path("fehlt"));
  Stop();

  Start({work.Path("job.zwjob")});
  bool shownWhileRunning = false;
  DuringRun([&] { return shownWhileRunning = Main().isVisible(); });
  const int status = session->RunCommandLine();
  EXPECT_EQ(status, 1) << "an input check failed";
  EXPECT_EQ(work.Read("ziel/quelle/a.txt"), "a");
  EXPECT_TRUE(shownWhileRunning) << "a script opened from the file manager shows that it runs";
  EXPECT_FALSE(Main().isVisible());
  EXPECT_FALSE(Results().isVisible());
  ASSERT_EQ(messages.size(), 1u) << "the input error is shown in a box";
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_EQ(messages[0].text, "Quellverzeichnis nicht gefunden !");
  EXPECT_TRUE(work.Exists("job.log"));
  EXPECT_EQ(power.calls, 0) << "no power-off unless the job asks for it";
}

// The state database in the private home holds a good run nine days old of a
// script with a daily timer; a failed run since does not count.
TEST_F(SessionTest, StartWarnsAboutAScheduleWhoseLastGoodRunIsOld) {
  Start();
  const std::string script = work.Write("Nacht.zwjob", "[Allgemein]\r\nAnzahl=0\r\n");
  const std::int64_t now = std::time(nullptr);
  ASSERT_NE(app->Database(), nullptr);
  ASSERT_TRUE(app->Database()->RecordRun({script, now - 9 * 24 * 60 * 60 - 60, true}));
  ASSERT_TRUE(app->Database()->RecordRun({script, now - 60, false}));
  home.Write(".config/systemd/user/zwilling-zeit-x.timer",
             TimerUnit({"Zwilling", "/usr/bin/zwilling", script, "daily 02:30"}, {}));
  session->Show();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_EQ(messages[0].text, "Letzte erfolgreiche Sicherung mit Nacht.zwjob vor 9 Tagen.");

  ASSERT_TRUE(app->Database()->RecordRun({script, now, true}));
  messages.clear();
  session->Show();
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace zw::ui::test
