// Qt's standard dialogs and key names follow the user's language; the program's own
// texts do not depend on it.
#include "ui/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "ui/desktop_fixture.h"
#include "ui/main_window.h"

namespace zw::ui::test {
namespace {

class QtTranslationsTest : public DesktopTest {
 protected:
  void TearDown() override {
    if (translator) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    DesktopTest::TearDown();
  }
  QStringList ButtonTexts(QWidget& widget) {
    QStringList texts;
    for (const QAbstractButton* b : widget.findChildren<QAbstractButton*>()) texts << b->text();
    return texts;
  }
  QTranslator* translator = nullptr;
};

TEST_F(QtTranslationsTest, StandardDialogsAndKeyNamesReadGermanUnderDeDe) {
  translator = InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany));
  ASSERT_NE(translator, nullptr) << "qt6-translations-l10n installed?";
  EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+N")).toString(QKeySequence::NativeText), "Strg+N");

  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_TRUE(ButtonTexts(dialog).contains("Abbrechen"))
      << ButtonTexts(dialog).join(", ").toStdString();
  EXPECT_TRUE(ButtonTexts(dialog).contains("S&peichern"))
      << ButtonTexts(dialog).join(", ").toStdString();

  QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Ja");
  EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Nein");

  // The program's own captions are the same as without a translation.
  Start();
  EXPECT_EQ(Main().Action("Kopierenabbrechen1")->text(), "Kopieren &abbrechen");
  EXPECT_EQ(Main().kopierenbut->text(), "&Kopieren");
}

TEST_F(QtTranslationsTest, TheProgramIsGermanUnderLangC) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::C));
  translator = InstallGermanQt();
  ASSERT_NE(translator, nullptr);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  EXPECT_TRUE(ButtonTexts(dialog).contains("Abbrechen"))
      << ButtonTexts(dialog).join(", ").toStdString();
  EXPECT_EQ(QLocale().toString(QDate(2024, 3, 1), QLocale::ShortFormat), "01.03.24");
  QLocale::setDefault(before);
}

TEST_F(QtTranslationsTest, ALanguageWithoutCatalogueKeepsQtsEnglish) {
  translator = InstallQtTranslations(QLocale(QLocale::C));
  EXPECT_EQ(translator, nullptr);
  EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+N")).toString(QKeySequence::NativeText), "Ctrl+N");
}

}  // namespace
}  // namespace zw::ui::test
