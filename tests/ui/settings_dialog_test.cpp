// The settings dialog: a modal view of the settings model that saves on every
// close, its two presets and the rules of its two number fields.
#include "ui/settings_dialog.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "ui/desktop_fixture.h"
#include "ui/main_window.h"

namespace zw::ui::test {
namespace {

using SettingsDialogTest = DesktopTest;

// Runs fn inside the modal dialog once it is up.
void WhenShown(Teinstellungsformular& dialog, std::function<void()> fn) {
  QTimer::singleShot(0, &dialog, [&dialog, fn = std::move(fn)] {
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_TRUE(dialog.isModal());
    fn();
  });
}

TEST_F(SettingsDialogTest, ClosingByTheCloseBoxSavesEveryChange) {
  Start();
  Teinstellungsformular& d = Settings();
  EXPECT_EQ(d.windowTitle(), "Einstellungen");
  WhenShown(d, [&] {
    QTest::mouseClick(d.Delziel, Qt::LeftButton);
    EXPECT_TRUE(d.Bigdelete->isChecked()) << "large deletions are confirmed by default";
    QTest::mouseClick(d.Bigdelete, Qt::LeftButton);
    EXPECT_FALSE(d.Versionen->isChecked()) << "versions are off by default";
    EXPECT_FALSE(d.Versionentage->isEnabled());
    QTest::mouseClick(d.Versionen, Qt::LeftButton);
    EXPECT_TRUE(d.Versionentage->isEnabled());
    d.Versionentage->setValue(14);
    d.Maxminutes->setValue(2.5);
    d.close();  // the window's close box: there is no cancel
  });
  Main().Action("Einstellungenmnu")->trigger();
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(app->settings.Delziel);
  EXPECT_EQ(app->settings.Maxminutes, 2.5);
  EXPECT_FALSE(app->settings.Bigdelete);
  const std::string ini = SettingsFileText();
  const auto section = ini.find("[Einstellungsformular]");
  ASSERT_NE(section, std::string::npos) << ini;
  EXPECT_NE(ini.find("delziel=1", section), std::string::npos);
  EXPECT_NE(ini.find("maxminutes=2,5", section), std::string::npos) << "German locale formats";
  EXPECT_NE(ini.find("bigdelete=0", section), std::string::npos);
  EXPECT_NE(ini.find("versionen=1\r\nversionentage=14", section), std::string::npos);

  // The next start shows what was saved.
  Restart();
  EXPECT_TRUE(Settings().Delziel->isChecked());
  EXPECT_EQ(Settings().Maxminutes->value(), 2.5);
  EXPECT_FALSE(Settings().Bigdelete->isChecked());
  EXPECT_TRUE(Settings().Versionen->isChecked());
  EXPECT_EQ(Settings().Versionentage->value(), 14);
}

TEST_F(SettingsDialogTest, OkSavesTooAndTheDialogShowsTheModelWhenOpened) {
  Start();
  Teinstellungsformular& d = Settings();
  app->settings.Hidden = true;  // a job or a profile changed the model meanwhile
  WhenShown(d, [&] {
    EXPECT_TRUE(d.Hidden->isChecked());
    QTest::mouseClick(d.Okbut, Qt::LeftButton);
  });
  Main().Einstellungenmnuclick();
  EXPECT_NE(SettingsFileText().find("hidden=1"), std::string::npos);
}

TEST_F(SettingsDialogTest, PresetsSetTheDialogAndTheMainWindow) {
  Start();
  Teinstellungsformular& d = Settings();
  Main().Deletecheck->setChecked(true);
  QTest::mouseClick(d.Dailybackup, Qt::LeftButton);
  EXPECT_TRUE(d.Createdatefolder->isChecked());
  EXPECT_FALSE(d.ReadOnly->isChecked());
  EXPECT_EQ(d.Maxminutes->value(), 1);
  EXPECT_EQ(Main().Optionen->checkedId(), 5);
  EXPECT_TRUE(Main().Deletecheck->isChecked()) << "Tägl. Backup leaves it";

  d.Anzahlbackups->setValue(5);
  d.Laufendenummer->setValue(7);
  QTest::mouseClick(d.Zyklischbut, Qt::LeftButton);
  EXPECT_EQ(d.Anzahlbackups->value(), 5);
  EXPECT_EQ(d.Laufendenummer->value(), 5);
  EXPECT_FALSE(d.Createdatefolder->isChecked());
  EXPECT_FALSE(d.Uebergeordneterorder->isChecked());
  EXPECT_EQ(Main().Optionen->checkedId(), 4);
  EXPECT_FALSE(Main().Deletecheck->isChecked()) << "Zyklisch clears it";
  EXPECT_EQ(app->settings.Laufendenummer, 5);
}

TEST_F(SettingsDialogTest, TheNumberFieldsApplyTheirRulesOnFocus) {
  Start();
  Teinstellungsformular& d = Settings();
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));

  // Count 3, number 5: entering the count field lowers the number to 3.
  d.Anzahlbackups->setValue(3);
  d.Laufendenummer->setValue(5);
  d.Archvbit->setFocus();
  d.Anzahlbackups->setFocus();
  EXPECT_EQ(d.Laufendenummer->value(), 3);
  // Leaving the number field keeps it within the count and at least 1.
  d.Laufendenummer->setFocus();
  d.Laufendenummer->setValue(9);
  d.Archvbit->setFocus();
  EXPECT_EQ(d.Laufendenummer->value(), 3);
  d.Laufendenummer->setFocus();
  d.Laufendenummer->setValue(0);
  d.Archvbit->setFocus();
  EXPECT_EQ(d.Laufendenummer->value(), 1);

  // Entering the count while it holds 0 greys out the number field, until the count
  // is no longer 0.
  d.Anzahlbackups->setValue(0);
  d.Anzahlbackups->setFocus();
  EXPECT_FALSE(d.Laufendenummer->isEnabled());
  EXPECT_EQ(d.Laufendenummer->value(), 0);
  d.Archvbit->setFocus();
  d.Anzahlbackups->setFocus();
  EXPECT_FALSE(d.Laufendenummer->isEnabled()) << "still 0";
  d.Anzahlbackups->setValue(4);
  EXPECT_TRUE(d.Laufendenummer->isEnabled());
  d.Archvbit->setFocus();
  d.Anzahlbackups->setFocus();
  EXPECT_TRUE(d.Laufendenummer->isEnabled());
  d.close();
}

TEST_F(SettingsDialogTest, TabGoesDownTheColumnsAndEveryCheckBoxHasItsOwnAltKey) {
  Start();
  Teinstellungsformular& d = Settings();
  const QList<QWidget*> expected{d.Archvbit,         d.Shortformat,    d.Overwritero,
                                 d.Createdatefolder, d.Maxminutes,     d.Uebergeordneterorder,
                                 d.ReadOnly,         d.System,         d.Hidden,
                                 d.Anzahlbackups,    d.Laufendenummer, d.Delquelle,
                                 d.Delziel,          d.Okbut,          d.Dailybackup,
                                 d.Zyklischbut};
  QList<QWidget*> order{d.Archvbit};
  QWidget* w = d.Archvbit->nextInFocusChain();
  for (int step = 0; step < 500 && w != d.Archvbit; ++step, w = w->nextInFocusChain())
    if (expected.contains(w)) order << w;
  EXPECT_EQ(order, expected);
  QStringList keys;
  for (const QCheckBox* box : d.findChildren<QCheckBox*>()) {
    const qsizetype at = box->text().indexOf(u'&');
    ASSERT_GE(at, 0) << box->text().toStdString();
    const QString key = box->text().mid(at + 1, 1).toLower();
    EXPECT_FALSE(keys.contains(key)) << box->text().toStdString();
    keys << key;
  }
}

TEST_F(SettingsDialogTest, ARunThatAdvancesTheBackupNumberShowsAndStoresIt) {
  work.Write("quelle/a.txt");
  work.MakeFolder("ziel");
  Start();
  app->settings.Anzahlbackups = 3;
  app->settings.Laufendenummer = 3;
  Main().Source->OpenPath(QString::fromStdString(work.Path("quelle")));
  Main().Dest->OpenPath(QString::fromStdString(work.Path("ziel")));
  Main().Kopierenbutclick();
  WaitForRun();
  EXPECT_TRUE(work.Exists("ziel/Backup3/quelle/a.txt"));
  EXPECT_EQ(Settings().Laufendenummer->value(), 1) << "the ring turns from 3 back to 1";
  EXPECT_NE(SettingsFileText().find("laufendenummer=1"), std::string::npos)
      << "stored at once, without closing the dialog";
}

}  // namespace
}  // namespace zw::ui::test
