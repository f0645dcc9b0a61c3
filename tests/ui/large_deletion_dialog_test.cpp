// The question before a real run deletes most of the destination: it appears with
// its list, and only "Löschen" lets the pass delete.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ui/desktop_fixture.h"
#include "ui/large_deletion_dialog.h"
#include "ui/main_window.h"

namespace zw::ui::test {
namespace {

class LargeDeletionDialogTest : public DesktopTest {
 protected:
  // Two files on both sides; twelve more in the destination only.
  void StartWithMostlyOrphans() {
    for (const char* name : {"a.txt", "b.txt"}) {
      work.Write(std::string("quelle/") + name, "x");
      work.Write(std::string("ziel/quelle/") + name, "x");
    }
    for (int i = 0; i < kOrphans; ++i)
      work.Write(Orphan(i), std::string(static_cast<std::size_t>(i + 1), 'w'));
    Start();
    app->settings.Delziel = true;
    app->main.Optionen = 0;  // only newer files: nothing to copy
    session->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    ClickFolder(Main().Source, work.Path("quelle"));
    ClickFolder(Main().Dest, work.Path("ziel"));
  }
  static std::string Orphan(int i) {
    return "ziel/quelle/" + std::string(i < 6 ? "alt/" : "") + "w" + std::to_string(i) + ".txt";
  }
  int OrphansLeft() const {
    int left = 0;
    for (int i = 0; i < kOrphans; ++i) left += work.Exists(Orphan(i));
    return left;
  }
  static constexpr int kOrphans = 12;
};

TEST_F(LargeDeletionDialogTest, AppearsWithItsListAndOnlyLoeschenDeletes) {
  enum class Answer { NichtLoeschen, Escape, Loeschen };
  for (const Answer answer : {Answer::NichtLoeschen, Answer::Escape, Answer::Loeschen}) {
    SCOPED_TRACE(static_cast<int>(answer));
    StartWithMostlyOrphans();
    bool asked = false;
    DuringRun([&] {
      auto* dialog = qobject_cast<LargeDeletionDialog*>(QApplication::activeModalWidget());
      if (!dialog) return false;
      asked = true;
      EXPECT_EQ(dialog->Question->text(),
                "Es würden 12 von 14 Dateien im Zielverzeichnis gelöscht.");
      const QAbstractItemModel* files = dialog->Files->model();
      EXPECT_EQ(files->rowCount(), kOrphans);
      // The folder's own files before those of its subfolder.
      EXPECT_EQ(files->index(0, 0).data().toString().toStdString(), work.Path(Orphan(10)));
      EXPECT_EQ(files->index(kOrphans - 1, 0).data().toString().toStdString(),
                work.Path(Orphan(5)));
      EXPECT_EQ(files->index(0, 1).data().toString(), "11");
      EXPECT_TRUE(dialog->NichtLoeschen->isDefault());
      const QCursor* cursor = QApplication::overrideCursor();
      EXPECT_TRUE(cursor && cursor->shape() == Qt::ArrowCursor) << "not the run's hourglass";
      if (answer == Answer::Escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
      else
        (answer == Answer::Loeschen ? dialog->Loeschen : dialog->NichtLoeschen)->click();
      return true;
    });
    Main().Kopierenbutclick();
    WaitForRun();
    EXPECT_TRUE(asked);
    EXPECT_EQ(OrphansLeft(), answer == Answer::Loeschen ? 0 : kOrphans);
    EXPECT_TRUE(work.Exists("ziel/quelle/a.txt"));
    if (answer != Answer::Loeschen) {
      EXPECT_EQ(Main().StatusText(0),
                "Löschen übersprungen, weil 12 von 14 Dateien gelöscht würden");
    }
    Stop();
  }
}

}  // namespace
}  // namespace zw::ui::test
