#include "ui/shortcuts_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "persistence/desktop_entries.h"
#include "support/temp_tree.h"
#include "ui/desktop_fixture.h"
#include "ui/info_dialog.h"
#include "ui/main_window.h"
#include "ui/update_settings.h"
#include "ui/update_test_support.h"

namespace zw::ui {
namespace {

// HOME, the XDG folders and the desktop folder of user-dirs.dirs in a temporary
// folder, for the object's lifetime.
class PrivateDesktop {
 public:
  PrivateDesktop() {
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    setenv("HOME", home.Root().c_str(), 1);
    setenv("XDG_DATA_HOME", home.Path(".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.Path(".config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    home.Write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    home.MakeFolder("Schreibtisch");
  }
  ~PrivateDesktop() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::string IconName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString() + ".desktop";
  }
  zw::test::TempTree home;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class ShortcutsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { hooks.Install(); }
  void TearDown() override { ResetHooks(); }
  PrivateDesktop desktop;
  UpdateHooks hooks;
};

void DeletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST_F(ShortcutsDialogTest, ThreeButtonsAndADesktopIcon) {
  QPointer<Tverknuepfungsform> dialog = new Tverknuepfungsform;
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Verknüpfungen anlegen"));
  EXPECT_EQ(dialog->Desktopbut->text(), QStringLiteral("Desktop Icon"));
  EXPECT_EQ(dialog->Programmmenu->text(), QStringLiteral("Programm Menü"));
  EXPECT_EQ(dialog->Closebut->text(), QStringLiteral("OK"));
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->Statuszeile->text().isEmpty());
  dialog->show();
  if (const char* dir = std::getenv("ZW_SCREENSHOT_DIR")) {
    dialog->show();
    QApplication::processEvents();
    dialog->grab().save(QString::fromUtf8(dir) + QStringLiteral("/shortcuts.png"));
  }
  dialog->Desktopbut->click();
  const std::string icon = "Schreibtisch/" + desktop.IconName();
  ASSERT_TRUE(desktop.home.Exists(icon));
  EXPECT_EQ(dialog->Statuszeile->text().toStdString(),
            "Programmsymbol angelegt: " + desktop.home.Path(icon));
  EXPECT_NE(desktop.home.Read(icon).find(
                "Exec=" + QuoteExecArgument(QCoreApplication::applicationFilePath().toStdString()) +
                " %f"),
            std::string::npos);
  dialog->Programmmenu->click();
  dialog->Programmmenu->click();
  EXPECT_EQ(dialog->Statuszeile->text(),
            QStringLiteral("Ordner Haselwerk mit Zwilling im Programmmenü angelegt."));
  EXPECT_TRUE(desktop.home.Exists(".local/share/applications/de.haselwerk.zwilling.desktop"));
  EXPECT_TRUE(desktop.home.Exists(".config/menus/applications-merged/haselwerk-programme.menu"));
  EXPECT_TRUE(hooks.messages.empty());
  DeletePending();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible()) << "stays open after success";
  dialog->Closebut->click();
  DeletePending();
  EXPECT_TRUE(dialog.isNull()) << "frees itself when closed";
}

TEST_F(ShortcutsDialogTest, NoDesktopFolderCreatesNothingAndSaysSo) {
  desktop.home.Write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n");
  QPointer<Tverknuepfungsform> dialog = new Tverknuepfungsform;
  dialog->show();
  dialog->Desktopbut->click();
  DeletePending();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(hooks.messages.empty());
  EXPECT_EQ(dialog->Statuszeile->text(),
            QStringLiteral("Kein Desktop-Ordner gefunden: kein Programmsymbol angelegt."));
  EXPECT_FALSE(desktop.home.Exists(desktop.IconName()));
  delete dialog;
}

TEST_F(ShortcutsDialogTest, AFolderThatCannotBeWrittenShowsTheErrorAndCloses) {
  struct Case {
    const char* name;
    std::function<void()> block;
    bool desktopButton;
  };
  const Case cases[] = {
      {"desktop", [&] { desktop.home.MakeFolder("Schreibtisch/" + desktop.IconName()); }, true},
      {"program menu", [&] { desktop.home.Write(".local/share/desktop-directories", "a file"); },
       false},
  };
  for (const Case& c : cases) {
    c.block();
    hooks.Reset();
    QPointer<Tverknuepfungsform> dialog = new Tverknuepfungsform;
    dialog->show();
    (c.desktopButton ? dialog->Desktopbut : dialog->Programmmenu)->click();
    DeletePending();
    ASSERT_EQ(hooks.messages.size(), 1u) << c.name;
    EXPECT_EQ(hooks.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(hooks.messages[0].text,
              QStringLiteral("Sie haben keine Berechtigung Applikationen zu verknüpfen !"));
    EXPECT_TRUE(dialog.isNull()) << c.name;
  }
}

using ExtrasMenuTest = zw::ui::test::DesktopTest;

TEST_F(ExtrasMenuTest, StartRegistersOnceAndEachShortcutsCommandOpensANewDialog) {
  Start();
  EXPECT_EQ(fileAssociationRegistrations, 1);
  Main().Action(QStringLiteral("Verknpfungen1"))->trigger();
  Main().Action(QStringLiteral("Verknpfungen1"))->trigger();
  const auto dialogs = Main().findChildren<Tverknuepfungsform*>();
  ASSERT_EQ(dialogs.size(), 2);
  for (Tverknuepfungsform* d : dialogs) {
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    d->close();
  }
  DeletePending();
  EXPECT_TRUE(Main().findChildren<Tverknuepfungsform*>().isEmpty());
}

TEST_F(ExtrasMenuTest, InfoAndUpdateCommandsUseTheirDialog) {
  zw::test::LanguageScope german("de_DE.UTF-8");
  Start();
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Tinfodialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Info über Zwilling"));
    dialog->Okbut->click();
  });
  Main().Action(QStringLiteral("Info1"))->trigger();
  EXPECT_TRUE(shown);

  // Nothing listens there: no version, so nothing is offered.
  CurrentUpdateSettings().UpdateBaseUrl = QStringLiteral("https://127.0.0.1:1/download/");
  answerYes = true;
  Main().Action(QStringLiteral("Neueversionholen1"))->trigger();
  CurrentUpdateSettings() = DefaultUpdateSettings();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::Information);
  EXPECT_EQ(messages[0].text,
            QStringLiteral("Die Version auf dem Server konnte nicht ermittelt werden."));
  EXPECT_TRUE(fileDialogs.empty()) << "nothing downloaded";
  EXPECT_TRUE(Main().findChildren<Tinfodialog*>().isEmpty());
}

}  // namespace
}  // namespace zw::ui
