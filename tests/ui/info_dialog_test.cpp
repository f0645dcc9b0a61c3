#include "ui/info_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "common/date_time.h"
#include "ui/ui_hooks.h"
#include "ui/update_settings.h"
#include "ui/update_test_support.h"

namespace zw::ui {
namespace {

// Saves a picture of the dialog when ZW_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget& w, const char* name) {
  const char* dir = std::getenv("ZW_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromUtf8(dir) + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class InfoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentUpdateSettings() = DefaultUpdateSettings();
    hooks.Install();
  }
  void TearDown() override { ResetHooks(); }

  zw::test::LanguageScope language{"de_DE.UTF-8"};
  UpdateHooks hooks;
};

TEST_F(InfoDialogTest, GermanDialogShowsVersionDateAndHomepage) {
  Tinfodialog dialog(FormatSettings::German());
  dialog.FormShow();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Info über Zwilling"));
  EXPECT_EQ(dialog.Versionlabel->text(), QStringLiteral("Version : 3.2.1 Build: " ZW_BUILD_NUMBER));
  EXPECT_EQ(dialog.Homepagelabel->text(), QStringLiteral("Homepage: https://www.haselwerk.de"));
  struct stat st {};
  ASSERT_EQ(::stat(QCoreApplication::applicationFilePath().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(dialog.Datumlabel->text().toStdString(),
            "vom " + DateTimeText(DateTimeFromFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
                                  FormatSettings::German()));
  EXPECT_EQ(dialog.Getnewversion->text(), QStringLiteral("&Neue Version"));
  EXPECT_EQ(dialog.Homepagebut->text(), QStringLiteral("&Homepage"));
  EXPECT_EQ(dialog.Emailbut->text(), QStringLiteral("&Mail schreiben"));
  EXPECT_EQ(dialog.Okbut->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(dialog.Okbut->isDefault());
  EXPECT_EQ(dialog.Getnewversion->toolTip(),
            QStringLiteral("Holt eine neue Version dieses Programmes über das Internet"));
  Screenshot(dialog, "info-de");
}

TEST_F(InfoDialogTest, TextSetFollowsThePrimaryLanguage) {
  struct Case {
    const char* locale;
    bool german;
  };
  for (const Case& c : {Case{"de_AT.UTF-8", true}, Case{"de_CH.UTF-8", true},
                        Case{"en_GB.UTF-8", false}, Case{"fr_FR.UTF-8", false}, Case{"C", false}}) {
    language.Set(c.locale);
    Tinfodialog dialog(FormatSettings::German());
    dialog.FormShow();
    const InfoTexts& texts = c.german ? GermanInfoTexts() : EnglishInfoTexts();
    EXPECT_EQ(&dialog.Texts(), &texts) << c.locale;
    EXPECT_EQ(dialog.windowTitle(), c.german ? QStringLiteral("Info über Zwilling")
                                             : QStringLiteral("Info about Zwilling"));
    EXPECT_TRUE(dialog.Datumlabel->text().startsWith(c.german ? QStringLiteral("vom ")
                                                              : QStringLiteral("from : ")));
    EXPECT_EQ(dialog.Getnewversion->text(),
              c.german ? QStringLiteral("&Neue Version") : QStringLiteral("&Get new version"));
    EXPECT_EQ(dialog.Homepagebut->text(),
              c.german ? QStringLiteral("&Homepage") : QStringLiteral("Visit &homepage"));
    EXPECT_EQ(dialog.Emailbut->text(),
              c.german ? QStringLiteral("&Mail schreiben") : QStringLiteral("Send &email"));
    EXPECT_EQ(dialog.Versionlabel->text(),
              QStringLiteral("Version : 3.2.1 Build: " ZW_BUILD_NUMBER));
    if (std::string(c.locale) == "fr_FR.UTF-8") Screenshot(dialog, "info-en");
  }
}

TEST_F(InfoDialogTest, HomepageAndMailAreOpenedByTheDesktop) {
  Tinfodialog dialog(FormatSettings::German());
  dialog.Homepagebut->click();
  dialog.Emailbut->click();  // the display-name form of the creation
  dialog.Mailadresse = QStringLiteral("zwilling@haselwerk.de");
  dialog.Emailbut->click();
  EXPECT_EQ(hooks.Opened(),
            "https://www.haselwerk.de\n"
            "mailto:%22Haselwerk%20Zwilling%22%20%3Czwilling@haselwerk.de%3E\n"
            "mailto:zwilling@haselwerk.de\n");
}

TEST_F(InfoDialogTest, HomepageAndMailThatNoProgramOpensAreReported) {
  hooks.openerExitCode = 3;  // xdg-open: no program for the address
  hooks.Install();
  Tinfodialog dialog(FormatSettings::German());
  dialog.Mailadresse = QStringLiteral("zwilling@haselwerk.de");
  dialog.Homepagebut->click();
  dialog.Emailbut->click();
  ASSERT_EQ(hooks.messages.size(), 2u);
  EXPECT_EQ(hooks.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(hooks.messages[0].text,
            "Die Homepage https://www.haselwerk.de konnte nicht geöffnet werden: kein Browser "
            "gefunden.");
  EXPECT_EQ(hooks.messages[1].kind, MessageKind::Error);
  EXPECT_EQ(hooks.messages[1].text,
            "Die Mail an zwilling@haselwerk.de konnte nicht angelegt werden: kein Mailprogramm "
            "gefunden.");
  hooks.messages.clear();
  hooks.openerExitCode = 0;
  hooks.Install();
  dialog.Homepagebut->click();
  EXPECT_TRUE(hooks.messages.empty());
}

TEST_F(InfoDialogTest, F1OpensTheHelpAtTheDialogsTopicOrSaysWhyNot) {
  std::vector<QUrl> opened;
  bool answer = true;
  Hooks().openUrl = [&](const QUrl& url) {
    opened.push_back(url);
    return answer;
  };
  Tinfodialog dialog(FormatSettings::German());
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &f1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].toLocalFile().endsWith("/zwilling-hilfe.html"));
  EXPECT_EQ(opened[0].fragment(), "thema-32000");
  QFile page(opened[0].toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(page.readAll().contains("id=\"thema-32000\""));
  EXPECT_TRUE(hooks.messages.empty());
  answer = false;
  QApplication::sendEvent(&dialog, &f1);
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_TRUE(hooks.messages[0].text.startsWith("Die Hilfedatei " + opened[1].toLocalFile() +
                                                " konnte nicht geöffnet werden"))
      << hooks.messages[0].text.toStdString();
}

TEST_F(InfoDialogTest, InfoCommandShowsTheDialogModallyWithTheBareAddress) {
  QWidget owner;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Tinfodialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_EQ(dialog->Zipname, QStringLiteral("zwilling.zip"));
    EXPECT_EQ(dialog->Mailadresse, QStringLiteral("zwilling@haselwerk.de"));
    dialog->Okbut->click();
  });
  Info1Click(&owner, FormatSettings::German());
  EXPECT_TRUE(seen);
  EXPECT_TRUE(owner.findChildren<Tinfodialog*>().isEmpty()) << "destroyed after use";
}

TEST(InfoTextsTest, NumbersHaveTwoDecimalsWithTheLocaleSeparator) {
  EXPECT_EQ(FixedText(3.02, FormatSettings::German()), QStringLiteral("3,02"));
  EXPECT_EQ(FixedText(1.0, FormatSettings::German()), QStringLiteral("1,00"));
  EXPECT_EQ(FixedText(3.15, FormatSettings{}), QStringLiteral("3.15"));
}

}  // namespace
}  // namespace zw::ui
