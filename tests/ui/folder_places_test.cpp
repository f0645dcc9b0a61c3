// The path fields above the trees: the home folder, the mounted volumes and "/" to
// pick, a typed path to open; "Neuer Ordner…" in a tree; the smallest window.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include "ui/desktop_fixture.h"
#include "ui/folder_tree.h"
#include "ui/main_window.h"
#include "ui/place_field.h"

namespace zw::ui::test {
namespace {

class FolderPlacesTest : public DesktopTest {
 protected:
  static QStringList Places(const PlaceField* field) {
    QStringList places;
    for (int i = 0; i < field->count(); ++i) places << field->itemData(i).toString();
    return places;
  }
};

TEST_F(FolderPlacesTest, BothFieldsListHomeTheMountedTestVolumeAndTheRoot) {
  const std::string stick = home.MakeFolder("media/tester/STICK");
  home.MakeFolder("media/tester/nicht gemountet");
  volumes.mountPoints = {stick};
  Start();
  for (const PlaceField* field : {Main().SourcePlace, Main().DestPlace}) {
    EXPECT_EQ(Places(field), (QStringList{QString::fromStdString(home.Root()),
                                          QString::fromStdString(stick), "/"}));
    EXPECT_EQ(field->itemText(1), QString::fromStdString("STICK (" + stick + ")"));
  }
  // Picking the volume selects it in the tree; the caption follows.
  Main().DestPlace->activated(1);
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), stick);
  EXPECT_EQ(Main().Groupbox2->title().toStdString().rfind("Nach: ", 0), 0u);
  EXPECT_EQ(Main().DestPlace->currentText().toStdString(), stick);
}

TEST_F(FolderPlacesTest, ATypedPathOpensOnlyWhenItIsAFolder) {
  const std::string folder = work.MakeFolder("quelle/tief");
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  QLineEdit* edit = Main().SourcePlace->lineEdit();
  edit->setFocus();
  edit->setText(QString::fromStdString(folder));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Main().Source->SelectedPath().toStdString(), folder);
  EXPECT_TRUE(messages.empty()) << "Enter in the field opens the path and starts no test run";

  edit->setFocus();
  edit->setText(QString::fromStdString(work.Path("gibt es nicht")));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Main().Source->SelectedPath().toStdString(), folder) << "the selection stays";
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.contains("wurde nicht gefunden"));
}

TEST_F(FolderPlacesTest, NeuerOrdnerMakesTheFolderInsideAndSelectsIt) {
  const std::string parent = work.MakeFolder("ziel");
  Start();
  std::vector<QString> answers{"Sicherung 1", "../weg", ""};
  Hooks().askText = [&](QWidget*, const QString&, const QString&) {
    QString answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  const QString p = QString::fromStdString(parent);
  EXPECT_TRUE(Main().Dest->NewFolder(p));
  EXPECT_TRUE(work.Exists("ziel/Sicherung 1"));
  EXPECT_EQ(Main().Dest->SelectedPath().toStdString(), work.Path("ziel/Sicherung 1"));
  EXPECT_FALSE(Main().Dest->NewFolder(p)) << "a name leading out of the folder";
  EXPECT_FALSE(work.Exists("weg"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(Main().Dest->NewFolder(p)) << "cancelled";
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FolderPlacesTest, TheSmallestWindowKeepsBothTreesUsable) {
  Start();
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  Main().resize(400, 300);
  QApplication::processEvents();
  for (const FolderTree* tree : {Main().Source, Main().Dest}) {
    EXPECT_GE(tree->width(), 150);
    EXPECT_GE(tree->height(), 80);
  }
}

}  // namespace
}  // namespace zw::ui::test
