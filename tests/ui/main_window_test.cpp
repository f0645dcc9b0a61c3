// The main window on a private home folder: start-up state, menu, trees, captions,
// resizing, keys, and the commands that stay inside the window.
#include "ui/main_window.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <set>

#include "common/date_time.h"
#include "ui/desktop_fixture.h"
#include "ui/folder_tree.h"
#include "ui/settings_dialog.h"

namespace zw::ui::test {
namespace {

using MainWindowTest = DesktopTest;

TEST_F(MainWindowTest, FirstStartShowsTheDesignStates) {
  Start();
  Tanwendungsfenster& w = Main();
  EXPECT_EQ(w.windowTitle(), "Zwilling");
  EXPECT_EQ(w.Filter->text(), "*.*");
  EXPECT_EQ(w.Optionen->checkedId(), 4);
  EXPECT_EQ(w.Auswahl->checkedId(), 0);
  EXPECT_FALSE(w.Deletecheck->isChecked());
  EXPECT_FALSE(w.Negatecheck->isChecked());
  EXPECT_TRUE(w.Archivbit->isChecked());
  EXPECT_FALSE(w.Dateedit->isEnabled());
  EXPECT_EQ(w.Dateedit->date(), QDate::currentDate());
  const CalendarTime picker = DecodeDateTime(app->main.Dateedit);
  EXPECT_EQ(picker.hour * 3600 + picker.minute * 60 + picker.second, 22 * 3600 + 49 * 60 + 45);
  EXPECT_EQ(w.Dateedit->time(), QTime(22, 49, 45)) << "the time of day shows";
  EXPECT_EQ(w.Dateedit->text(), QDate::currentDate().toString("dd.MM.yyyy") + " 22:49:45");
  // No folder is selected until the user picks one.
  EXPECT_EQ(w.Source->SelectedPath(), "");
  EXPECT_EQ(w.Dest->SelectedPath(), "");
  EXPECT_EQ(w.Groupbox1->title(), "Von : ");
  EXPECT_EQ(w.Groupbox2->title(), "Nach: ");
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(w.StatusText(p), "");
    EXPECT_EQ(w.StatusPanelWidth(p), w.width() / 3);
  }
  EXPECT_FALSE(w.Progress()->isVisible());
  EXPECT_TRUE(w.testbut->isDefault());
  EXPECT_EQ(app->script.Nummer, 0);
  EXPECT_EQ(app->script.Scriptname, app->paths.DocumentsFolder + "LastScript.zwjob");
}

TEST_F(MainWindowTest, MenuHasEveryItemWithItsCaptionShortcutAndTick) {
  Start();
  struct Item {
    const char* menu;
    const char* name;
    const char* caption;
    const char* shortcut;
    bool checked, enabled;
  } const items[] = {
      {"&Datei", "Neuescripdatei1", "&Neue Scripdatei", "Ctrl+N", false, true},
      {"&Datei", "Scripdateispeichern1", "&Scripdatei speichern", "Ctrl+S", false, true},
      {"&Datei", "Srciptdateiffnen1", "Srciptdatei ö&ffnen", "Ctrl+O", false, true},
      {"&Datei", "Verknpfungen1", "&Verknüpfungen", "", false, true},
      {"&Datei", "Beenden1", "&Beenden", "Alt+F4", false, true},
      {"&Bearbeiten", "Estohnekopieren1", "&Test ohne Kopieren", "Ctrl+T", false, true},
      {"&Bearbeiten", "Kopieren1", "&Kopieren", "Ctrl+K", false, true},
      {"&Bearbeiten", "Kopierenabbrechen1", "Kopieren &abbrechen", "Ctrl+C", false, true},
      {"&Bearbeiten", "Jobanhngen1", "&Job anhängen", "Ctrl+A", false, true},
      {"&Bearbeiten", "Scripdateiausfhren1", "&Scripdatei ausführen", "Ctrl+R", false, true},
      {"&Bearbeiten", "Ergebnisfenster1", "E&rgebnisfenster anzeigen", "", false, true},
      {"&Bearbeiten", "AlteFassungen1", "Alte &Fassungen…", "", false, true},
      {"&Einstellungen", "Einstellungenmnu", "Globale Einstellungen...", "Ctrl+E", false, true},
      {"&Einstellungen", "Netzerklaufwerk1", "Netzerklaufwerk....", "", false, true},
      {"&Einstellungen", "Fenstertauschen", "Quell- und Zielpfade ver&tauschen", "", false, true},
      {"&Einstellungen", "Logfileerstellen1", "Logfile &erstellen", "", true, true},
      {"&Einstellungen", "Shortformat", "Logfile in Kurzform", "", true, true},
      {"&Einstellungen", "Logzurcksetzen1", "&Log zurücksetzen", "", false, true},
      {"&Einstellungen", "Logspeichern1", "Log &speichern...", "", false, true},
      {"&Einstellungen", "Keinergebnisfenster1", "Kein Ergebnisfenster", "", false, true},
      {"&Einstellungen", "Shutdownmnu", "Nach Kopieren Computer herunterfahren", "", false, true},
      {"Profile", "BackupErsterstellung1", "&Backup Ersterstellung", "", false, true},
      {"Profile", "BackupAktualisieren1", "Backup Aktualisieren", "", false, true},
      {"Profile", "FullSync1", "&Full Sync", "", false, true},
      {"Profile", "NeueDateienanfgen1", "Neue Dateien anfügen", "", false, true},
      {"Profile", "KopiedesQuellverzeichnisses1", "Kopie des Quellverzeichnisses", "", false, true},
      {"&Skript", "Editoraufrufen1", "&Editor aufrufen", "", false, true},
      {"&Skript", "SkriptausEinstellungen1", "Skript aus Einstellungen", "", false, true},
      {"&Skript", "Zeitplan1", "&Zeitplan…", "", false, true},
      {"&Hilfe", "Hilfe2", "&Hilfe", "F1", false, true},
      {"&Hilfe", "Info1", "&Info", "F2", false, true},
      {"&Hilfe", "Neueversionholen1", "Neue &Version holen", "", false, true},
  };
  // Menus in order; the script menu shows only "Zeitplan…".
  QStringList titles;
  for (QAction* a : Main().menuBar()->actions())
    titles << a->text() + (a->isVisible() ? "" : " (hidden)");
  EXPECT_EQ(titles.join(" | ").toStdString(),
            "&Datei | &Bearbeiten | &Einstellungen | Profile | &Skript | &Hilfe");
  // The script menu's two older items are actions outside the menu's list.
  const QStringList hidden{"Editoraufrufen1", "SkriptausEinstellungen1"};
  QStringList order;
  for (QAction* m : Main().menuBar()->actions())
    for (QAction* a : m->menu()->actions()) order << m->text() + "/" + a->objectName();
  QStringList expectedOrder;
  for (const Item& item : items)
    if (!hidden.contains(QString::fromUtf8(item.name)))
      expectedOrder << QString::fromUtf8(item.menu) + "/" + item.name;
  EXPECT_EQ(order, expectedOrder);
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    QAction* a = Main().Action(item.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromUtf8(item.caption));
    EXPECT_EQ(a->shortcut(), QKeySequence(item.shortcut));
    EXPECT_EQ(a->isChecked(), item.checked);
    EXPECT_EQ(a->isEnabled(), item.enabled);
  }
  // Alt+letter reaches one item per menu and one menu on the bar; a shortcut one item.
  const auto accelerator = [](const QString& caption) {
    const qsizetype at = caption.indexOf(u'&');
    return at < 0 || at + 1 >= caption.size() ? QString() : caption.mid(at + 1, 1).toLower();
  };
  QStringList barKeys;
  std::set<QKeySequence> shortcuts;
  for (QAction* m : Main().menuBar()->actions()) {
    SCOPED_TRACE(m->text().toStdString());
    if (!accelerator(m->text()).isEmpty()) barKeys << accelerator(m->text());
    QStringList keys;
    for (QAction* a : m->menu()->actions()) {
      if (!accelerator(a->text()).isEmpty()) keys << accelerator(a->text());
      if (!a->shortcut().isEmpty()) {
        EXPECT_TRUE(shortcuts.insert(a->shortcut()).second) << a->objectName().toStdString();
      }
    }
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size())
        << keys.join(",").toStdString();
  }
  EXPECT_EQ(barKeys.size(), QSet<QString>(barKeys.begin(), barKeys.end()).size());
}

TEST_F(MainWindowTest, TicksToggleTheModelAndTheEngineReadsThem) {
  Start();
  struct Tick {
    const char* name;
    bool MainWindowOptions::*field;
  } const ticks[] = {{"Logfileerstellen1", &MainWindowOptions::Logfileerstellen1},
                     {"Shortformat", &MainWindowOptions::Shortformat},
                     {"Keinergebnisfenster1", &MainWindowOptions::Keinergebnisfenster1},
                     {"Shutdownmnu", &MainWindowOptions::Shutdownmnu}};
  for (const Tick& t : ticks) {
    const bool before = app->main.*t.field;
    Main().Action(t.name)->trigger();
    EXPECT_EQ(app->main.*t.field, !before) << t.name;
    EXPECT_EQ(Main().Action(t.name)->isChecked(), !before) << t.name;
  }
  // A command item never grows a tick of its own.
  Main().Action("Fenstertauschen")->trigger();
  EXPECT_FALSE(app->main.Fenstertauschen);
  EXPECT_FALSE(Main().Action("Fenstertauschen")->isChecked());
}

TEST_F(MainWindowTest, ClickingAFolderSelectsItAndShortensTheCaption) {
  const std::string deep =
      work.MakeFolder("ein/recht/langer/Pfad/zu/den/Quellen/des/Projekts/Zwilling");
  const std::string dest = work.MakeFolder("Ziel");
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  ClickFolder(Main().Source, deep);
  ClickFolder(Main().Dest, dest);
  EXPECT_EQ(Main().Source->SelectedPath().toStdString(), deep);
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), dest);
  const QString caption = Main().Groupbox1->title();
  EXPECT_TRUE(caption.startsWith("Von : .../")) << caption.toStdString();
  EXPECT_TRUE(caption.endsWith("/Zwilling")) << caption.toStdString();
  EXPECT_LE(Main().Groupbox1->fontMetrics().horizontalAdvance(caption), Main().Source->width());
  EXPECT_EQ(Main().Groupbox2->title().toStdString(), "Nach: " + dest);
}

TEST_F(MainWindowTest, SwappingTwiceBringsBackTheFirstSelection) {
  const std::string a = work.MakeFolder("a"), b = work.MakeFolder("b");
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  Main().Source->OpenPath(QString::fromStdString(a));
  Main().Dest->OpenPath(QString::fromStdString(b));
  const QString title1 = Main().Groupbox1->title(), title2 = Main().Groupbox2->title();
  Main().Action("Fenstertauschen")->trigger();
  EXPECT_EQ(Main().Source->SelectedPath().toStdString(), b);
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), a);
  EXPECT_EQ(Main().Groupbox1->title().toStdString(), "Von : " + b);
  Main().Fenstertauschenclick();
  EXPECT_EQ(Main().Groupbox1->title(), title1);
  EXPECT_EQ(Main().Groupbox2->title(), title2);
}

TEST_F(MainWindowTest, AFolderThatCannotBeOpenedLeavesNothingSelected) {
  const std::string a = work.MakeFolder("a");
  Start();
  EXPECT_TRUE(Main().Source->OpenPath(QString::fromStdString(a)));
  EXPECT_FALSE(Main().Source->OpenPath(QString::fromStdString(work.Path("fehlt"))));
  EXPECT_EQ(Main().Source->SelectedPath(), "") << "a run must not fall back on the previous folder";
}

TEST_F(MainWindowTest, AJobsFolderIsTheSelectedPathWithoutMovingTheHighlight) {
  const std::string a = work.MakeFolder("a"), b = work.MakeFolder("b");
  const QString missing = QString::fromStdString(work.Path("neu"));
  Start();
  FolderTree* tree = Main().Source;
  tree->OpenPath(QString::fromStdString(a));
  const QModelIndex highlighted = tree->currentIndex();
  tree->SetSelectedPath(missing);
  EXPECT_EQ(tree->SelectedPath(), missing) << "a folder that does not exist yet";
  EXPECT_TRUE(Main().Groupbox1->title().endsWith("/neu"));
  // The closing steps of a run reload the tree and reveal the selected path.
  tree->Reload();
  tree->OpenPath(tree->SelectedPath());
  EXPECT_EQ(tree->SelectedPath(), missing);
  EXPECT_EQ(tree->currentIndex().data().toString(), highlighted.data().toString());
  // An existing folder of a job is taken the same way; the user's click ends it.
  tree->SetSelectedPath(QString::fromStdString(b));
  EXPECT_EQ(tree->SelectedPath().toStdString(), b);
  EXPECT_EQ(tree->currentIndex().data().toString(), "a");
  tree->OpenPath(QString::fromStdString(a));
  EXPECT_EQ(tree->SelectedPath().toStdString(), a);
  tree->SetSelectedPath(missing);
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  ClickFolder(tree, b);
  EXPECT_EQ(tree->SelectedPath().toStdString(), b);
}

TEST_F(MainWindowTest, TheTwoTreesShareTheWidthWhenResized) {
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  for (int width : {1000, 1301, 825}) {
    Main().resize(width, 500);
    QApplication::processEvents();
    ASSERT_EQ(Main().width(), width);
    EXPECT_EQ(Main().Groupbox2->width(), width / 2) << width;
    EXPECT_GE(Main().Groupbox1->width(), width / 2 - 16) << width;
  }
}

TEST_F(MainWindowTest, TheTreesTakeAllTheHeightTheWindowGains) {
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  Main().resize(825, 480);
  QApplication::processEvents();
  const int tree = Main().Source->height(), options = Main().Groupbox3->height();
  Main().resize(825, 780);
  QApplication::processEvents();
  EXPECT_EQ(Main().Source->height(), tree + 300);
  EXPECT_EQ(Main().Dest->height(), tree + 300);
  EXPECT_EQ(Main().Groupbox3->height(), options);
}

TEST_F(MainWindowTest, FirstStartRevealsTheHomeFolderInBothTreesWithNothingSelected) {
  // A home folder a few levels down, below many other folders, as /home/name is.
  for (int i = 0; i < 60; ++i) home.MakeFolder("home/a" + std::to_string(i));
  const std::string user = home.MakeFolder("home/nutzer");
  setenv("HOME", user.c_str(), 1);
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  for (FolderTree* tree : {Main().Source, Main().Dest}) {
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    const QModelIndex homeIndex = model->index(QDir::homePath());
    ASSERT_TRUE(homeIndex.isValid());
    // The folders are read in the background; the home row comes into sight once they are.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const QRect rect = tree->visualRect(homeIndex);
          return !rect.isEmpty() && tree->viewport()->rect().contains(rect.center());
        },
        10000))
        << tree->objectName().toStdString();
    EXPECT_EQ(tree->SelectedPath(), "");
  }
}

TEST_F(MainWindowTest, TheSourceRuleEnablesTheDatePickerOnlyForTheDateRules) {
  Start();
  for (int rule = 0; rule < 8; ++rule) {
    Main().Optionen->button(rule)->click();
    EXPECT_EQ(app->main.Optionen, rule);
    EXPECT_EQ(Main().Dateedit->isEnabled(), rule > 5) << rule;
  }
  Main().Action("FullSync1")->trigger();
  EXPECT_FALSE(Main().Dateedit->isEnabled());
}

TEST_F(MainWindowTest, WidgetsWriteTheModelAndFollowIt) {
  Start();
  Tanwendungsfenster& w = Main();
  QTest::keyClicks(w.Filter, "; *.txt");
  EXPECT_EQ(app->main.Filter, "*.*; *.txt");
  w.Negatecheck->click();
  w.Archivbit->click();
  w.Auswahl->button(2)->click();
  EXPECT_TRUE(app->main.Negatecheck);
  EXPECT_FALSE(app->main.Archivbit);
  EXPECT_EQ(app->main.Auswahl, 2);
  const double before = app->main.Dateedit;
  w.Dateedit->setDate(QDate(2024, 3, 1));
  const CalendarTime t = DecodeDateTime(app->main.Dateedit);
  EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20240301);
  EXPECT_NEAR(app->main.Dateedit - std::floor(app->main.Dateedit), before - std::floor(before),
              1e-6)
      << "the time of day stays";
  w.Dateedit->setTime(QTime(6, 30, 0));
  const CalendarTime chosen = DecodeDateTime(app->main.Dateedit);
  EXPECT_EQ(chosen.year * 10000 + chosen.month * 100 + chosen.day, 20240301);
  EXPECT_EQ(chosen.hour * 3600 + chosen.minute * 60 + chosen.second, 6 * 3600 + 30 * 60)
      << "a time the user picks is the reference time";

  // A profile writes the model; every widget follows, the settings dialog too.
  app->settings.Anzahlbackups = 3;
  w.Action("BackupAktualisieren1")->trigger();
  EXPECT_EQ(w.Filter->text(), "*.*");
  EXPECT_EQ(w.Optionen->checkedId(), 5);
  EXPECT_EQ(w.Auswahl->checkedId(), 0);
  EXPECT_TRUE(w.Archivbit->isChecked());
  EXPECT_FALSE(w.Negatecheck->isChecked());
  EXPECT_EQ(Settings().Anzahlbackups->value(), 0);
  EXPECT_TRUE(Settings().System->isChecked());

  // No selection in a radio group shows as none checked.
  app->main.Optionen = -1;
  w.LoadFromModel();
  EXPECT_EQ(w.Optionen->checkedId(), -1);
}

TEST_F(MainWindowTest, HelpOpensTheInstalledPageAtTheMainTopic) {
  Start();
  Main().Action("Hilfe2")->trigger();
  ASSERT_EQ(openedUrls.size(), 1u);
  const QUrl url = openedUrls[0];
  EXPECT_TRUE(url.isLocalFile());
  EXPECT_TRUE(url.toLocalFile().endsWith("/zwilling-hilfe.html"));
  EXPECT_EQ(url.fragment(), "thema-100");
  QFile page(url.toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(page.readAll().contains("id=\"thema-100\""));
}

TEST_F(MainWindowTest, HelpThatNoProgramCanOpenIsReportedWithTheFileName) {
  Start();
  openUrlAnswer = false;
  Main().Action("Hilfe2")->trigger();
  ASSERT_EQ(openedUrls.size(), 1u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(messages[0].text.startsWith("Die Hilfedatei " + openedUrls[0].toLocalFile() +
                                          " konnte nicht geöffnet werden"))
      << messages[0].text.toStdString();
}

TEST_F(MainWindowTest, TheDesktopOpenerGivingUpOnTheHelpFileIsReported) {
  // The program's own opening, with a stand-in for the desktop's opener.
  const UiHooks answered = Hooks();
  ResetHooks();
  const auto desktopOpening = Hooks().openUrl;
  Hooks() = answered;
  Hooks().openUrl = desktopOpening;
  const std::string opener =
      work.Write("opener",
                 // The status is read before the argument shows, so that the next
                 // round's status cannot reach an opener still running.
                 "#!/bin/sh\ns=$(cat \"$0.status\")\n"
                 "printf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.arg\"\nexit $s\n");
  ::chmod(opener.c_str(), 0755);
  Hooks().localOpener = QString::fromStdString(opener);
  Start();
  for (const char* status : {"0", "3"}) {  // found a browser; found none
    SCOPED_TRACE(status);
    messages.clear();
    work.Write("opener.status", status);
    ::unlink(work.Path("opener.arg").c_str());
    Main().Action("Hilfe2")->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !messages.empty() || (work.Exists("opener.arg") && *status == '0'); }, 10000));
    EXPECT_TRUE(work.Read("opener.arg").ends_with("zwilling-hilfe.html#thema-100"))
        << work.Read("opener.arg");
    if (*status == '3') {
      ASSERT_EQ(messages.size(), 1u) << "and none for the browser that was found";
      EXPECT_TRUE(messages[0].text.startsWith("Die Datei /")) << messages[0].text.toStdString();
      EXPECT_TRUE(messages[0].text.contains("zwilling-hilfe.html konnte nicht geöffnet werden"))
          << messages[0].text.toStdString();
    }
  }
}

TEST_F(MainWindowTest, TheSettingsDialogOpensWhereItWasLeft) {
  Start();
  session->Show();
  QPoint first;
  QTimer::singleShot(0, &Settings(), [&] {
    Settings().move(300, 200);
    first = Settings().pos();
    Settings().close();
  });
  Main().Einstellungenmnuclick();
  for (int opening = 0; opening < 2; ++opening) {
    QPoint again;
    QTimer::singleShot(0, &Settings(), [&] {
      again = Settings().pos();
      Settings().close();
    });
    Main().Einstellungenmnuclick();
    EXPECT_EQ(again, first) << opening;
  }
}

TEST_F(MainWindowTest, EditorCommandOfTheHiddenMenuClearsTheAbortFlag) {
  Start();
  app->state.AbortRequested = true;
  Main().Action("Editoraufrufen1")->trigger();
  EXPECT_FALSE(app->state.AbortRequested);
}

}  // namespace
}  // namespace zw::ui::test
