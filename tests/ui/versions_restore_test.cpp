// "Alte Fassung wiederherstellen" in the result window's context menu, after a real
// run that kept the versions of what it replaced and deleted.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "ui/desktop_fixture.h"
#include "ui/main_window.h"
#include "ui/result_model.h"
#include "ui/result_window.h"
#include "ui/versions_dialog.h"

namespace zw::ui::test {
namespace {

using VersionsRestoreTest = DesktopTest;

TEST_F(VersionsRestoreTest, TheContextMenuPutsBackWhatTheRunReplacedOrDeleted) {
  work.Write("quelle/a.txt", "neu", 1700000000);
  work.Write("quelle/b.txt", "b", 1700000000);
  work.Write("ziel/quelle/a.txt", "alt", 1600000000);
  work.Write("ziel/quelle/waise.txt", "verwaist", 1600000000);
  Start();
  app->settings.Versionen = true;
  app->settings.Delziel = true;
  app->main.Optionen = 0;  // newer files
  session->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  ClickFolder(Main().Source, work.Path("quelle"));
  ClickFolder(Main().Dest, work.Path("ziel"));
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  ASSERT_EQ(work.Read("ziel/quelle/a.txt"), "neu");
  ASSERT_FALSE(work.Exists("ziel/quelle/waise.txt"));

  Tergebnisform2& results = Results();
  QTableView* list = results.Liste();
  EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
  ASSERT_TRUE(list->actions().contains(results.Wiederherstellen));
  const auto rowOf = [&](const std::string& dest, RowColor color) {
    for (std::size_t i = 0; i < results.Model().FilledRows(); ++i)
      if (results.Model().Row(i).destName == dest && results.Model().Row(i).color == color)
        return static_cast<int>(i);
    return -1;
  };
  const auto choose = [&](int row) {
    list->setCurrentIndex(results.Model().index(row, 0));
    return results.Wiederherstellen->isEnabled();
  };
  const int replaced = rowOf("quelle/a.txt", RowColor::RowCopied);
  const int deleted = rowOf("quelle/waise.txt", RowColor::RowDeleted);
  const int added = rowOf("<nicht existent>", RowColor::RowCopied);
  ASSERT_GE(replaced, 0);
  ASSERT_GE(deleted, 0);
  ASSERT_GE(added, 0);
  EXPECT_FALSE(choose(added)) << "a new file has no old version";

  // Written to since the run: refused, the file stays.
  work.Write("ziel/quelle/a.txt", "anders", 1700000500);
  ASSERT_TRUE(choose(replaced));
  results.Wiederherstellen->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.back().kind, MessageKind::Error);
  EXPECT_TRUE(messages.back().text.startsWith("Die Datei wurde seit dem Lauf geändert"))
      << messages.back().text.toStdString();
  EXPECT_EQ(work.Read("ziel/quelle/a.txt"), "anders");

  ASSERT_TRUE(choose(deleted));
  results.Wiederherstellen->trigger();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.back().kind, MessageKind::Information);
  EXPECT_EQ(work.Read("ziel/quelle/waise.txt"), "verwaist");
  EXPECT_EQ(work.MTime("ziel/quelle/waise.txt"), 1600000000);

  // A second run replaces a.txt again; its row restores the content before it.
  work.Write("quelle/a.txt", "neuer", 1700001000);
  QTest::mouseClick(Main().kopierenbut, Qt::LeftButton);
  WaitForRun();
  ASSERT_EQ(work.Read("ziel/quelle/a.txt"), "neuer");
  ASSERT_TRUE(choose(rowOf("quelle/a.txt", RowColor::RowCopied)));
  results.Wiederherstellen->trigger();
  EXPECT_EQ(messages.back().kind, MessageKind::Information);
  EXPECT_EQ(work.Read("ziel/quelle/a.txt"), "anders");
}

// The versions view lists the runs newest first with their files as a tree; a chosen
// folder restores every file in it, after the question, and what it replaces is kept.
TEST_F(VersionsRestoreTest, TheVersionsViewRestoresAFolderOfARun) {
  work.Write("ziel/.zwilling-versionen/2024-05-01 120000/fotos/a.jpg", "a alt");
  work.Write("ziel/.zwilling-versionen/2024-05-01 120000/fotos/b.jpg", "b alt");
  work.Write("ziel/.zwilling-versionen/2024-05-01 120000/brief.txt", "brief alt");
  work.Write("ziel/.zwilling-versionen/2024-06-01 083000/brief.txt", "brief mittel");
  work.Write("ziel/fotos/a.jpg", "a jetzt");
  Start();
  VersionsDialog dialog(platform::RealFileSystem(), work.Path("ziel"), app->format);
  ASSERT_EQ(dialog.Laeufe->count(), 2);
  EXPECT_TRUE(dialog.Laeufe->item(0)->text().startsWith("01.06.2024 08:30:00"))
      << dialog.Laeufe->item(0)->text().toStdString();
  EXPECT_EQ(dialog.Laeufe->currentRow(), 0);
  EXPECT_EQ(dialog.Dateien->topLevelItemCount(), 1);

  dialog.Laeufe->setCurrentRow(1);
  ASSERT_EQ(dialog.Dateien->topLevelItemCount(), 2);
  QTreeWidgetItem* fotos = dialog.Dateien->findItems("fotos/", Qt::MatchExactly).value(0);
  ASSERT_NE(fotos, nullptr);
  EXPECT_EQ(fotos->childCount(), 2);
  EXPECT_FALSE(dialog.Wiederherstellen->isEnabled());
  fotos->setSelected(true);
  EXPECT_TRUE(dialog.Wiederherstellen->isEnabled());
  EXPECT_EQ(dialog.ChosenFiles(), (std::vector<std::string>{"fotos/a.jpg", "fotos/b.jpg"}));

  answerYes = false;
  QTest::mouseClick(dialog.Wiederherstellen, Qt::LeftButton);
  EXPECT_EQ(work.Read("ziel/fotos/a.jpg"), "a jetzt") << "no means no";
  answerYes = true;
  QTest::mouseClick(dialog.Wiederherstellen, Qt::LeftButton);
  EXPECT_EQ(work.Read("ziel/fotos/a.jpg"), "a alt");
  EXPECT_EQ(work.Read("ziel/fotos/b.jpg"), "b alt");
  EXPECT_FALSE(work.Exists("ziel/brief.txt"));
  EXPECT_EQ(messages.back().kind, MessageKind::Information);
  // The replaced a.jpg is now the newest run, and the view still shows the chosen one.
  ASSERT_EQ(dialog.Laeufe->count(), 3);
  EXPECT_EQ(dialog.Laeufe->currentRow(), 2);
}

}  // namespace
}  // namespace zw::ui::test
