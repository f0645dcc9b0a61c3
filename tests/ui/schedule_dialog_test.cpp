// "Zeitplan…" of the script menu on a fake user manager: scheduling the current
// script, the list with the next run, removal, and the dialog without a manager.
#include "ui/schedule_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "persistence/unit_files.h"
#include "support/fake_user_manager.h"
#include "support/job_script.h"
#include "ui/desktop_fixture.h"
#include "ui/main_window.h"
#include "ui/testing/schedule_manager_override.h"

namespace zw::ui::test {
namespace {

// Saves a picture of the dialog when ZW_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget& w, const char* name) {
  const char* dir = std::getenv("ZW_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  QApplication::processEvents();
  w.grab().save(QString::fromUtf8(dir) + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class ScheduleDialogTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ScheduleManagerOverride() = &manager;
  }
  void TearDown() override {
    ScheduleManagerOverride() = nullptr;
    DesktopTest::TearDown();
  }
  // Chooses "Zeitplan…" for the current script and runs fn in the dialog once it is up.
  void Open(const std::function<void(Tzeitplandialog&)>& fn) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<Tzeitplandialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      fn(*d);
      ran = true;
      d->Schliessenbut->click();
    });
    Main().Action("Zeitplan1")->trigger();
    EXPECT_TRUE(ran);
  }
  std::string UnitFolder() const { return home.Path(".config/systemd/user/"); }

  zw::test::FakeUserManager manager;
};

TEST_F(ScheduleDialogTest, SchedulesTheCurrentScriptListsAndRemovesIt) {
  Start();
  const std::string script = work.Write(
      "jobs/Nacht.zwjob", zw::test::SingleJobScript(work.Path("src/"), work.Path("dst/")));
  app->script.Scriptname = script;
  const std::string timer = "zwilling-zeit-" + SystemdEscapePath(script) + ".timer";
  manager.listTimers = "Fri 2027-01-01 03:15:00 CET 5 days left - - " + timer + " x.service\n";
  Open([&](Tzeitplandialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Zeitplan"));
    EXPECT_EQ(d.Skriptlabel->text().toStdString(), "Skriptdatei: " + script);
    EXPECT_EQ(d.Liste->topLevelItemCount(), 0);
    EXPECT_FALSE(d.Tagbox->isEnabled());  // daily: no day to choose
    d.Periodebox->setCurrentIndex(1);
    EXPECT_TRUE(d.Tagbox->isEnabled());
    d.Tagbox->setCurrentIndex(4);
    d.Zeitedit->setTime(QTime(3, 15));
    EXPECT_FALSE(d.Entfernenbut->isEnabled());
    QTest::mouseClick(d.Einrichtenbut, Qt::LeftButton);
    EXPECT_EQ(d.Meldung->text().toStdString(),
              "Zeitplan eingerichtet: Nacht.zwjob freitags um 03:15 (" + timer + ")");
    ASSERT_EQ(d.Liste->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = d.Liste->topLevelItem(0);
    EXPECT_EQ(row->text(0).toStdString(), script);
    EXPECT_EQ(row->text(1), QStringLiteral("freitags um 03:15"));
    EXPECT_EQ(row->text(2), QStringLiteral("01.01.2027 03:15"));
    Screenshot(d, "schedule-dialog");

    d.Liste->setCurrentItem(d.Liste->topLevelItem(0));
    ASSERT_TRUE(d.Entfernenbut->isEnabled());
    QTest::mouseClick(d.Entfernenbut, Qt::LeftButton);
    EXPECT_EQ(d.Liste->topLevelItemCount(), 0);
  });
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"daemon-reload", "enable --now " + timer,
                                                     "list-timers --all --no-legend " + timer,
                                                     "list-timers --all --no-legend " + timer,
                                                     "disable --now " + timer, "daemon-reload"}));
  EXPECT_FALSE(home.Exists(".config/systemd/user/" + timer));
}

TEST_F(ScheduleDialogTest, WithoutAUserManagerItSaysSoAndWritesNothing) {
  Start();
  app->script.Scriptname = work.Write("Nacht.zwjob", zw::test::SingleJobScript("/a/", "/b/"));
  manager.answers = false;
  Open([&](Tzeitplandialog& d) {
    EXPECT_TRUE(
        d.Meldung->text().startsWith(QStringLiteral("Kein systemd-Benutzerdienst erreichbar")));
    EXPECT_FALSE(d.Einrichtenbut->isEnabled());
    EXPECT_FALSE(d.Laufwerkbox->isEnabled());
    Screenshot(d, "schedule-dialog-no-manager");
  });
  EXPECT_FALSE(home.Exists(".config/systemd"));
}

}  // namespace
}  // namespace zw::ui::test
