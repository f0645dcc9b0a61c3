#include "engine/large_deletion.h"

#include <gtest/gtest.h>

#include "engine/deletion.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "run_fixture.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

constexpr std::time_t kOld = 1600000000;
constexpr std::time_t kNew = 1700000000;

// A whole run with the destination deletion pass on: "src" holds the files both
// sides share, "dst" those and the orphans.
struct GuardFixture : test::RunFixture {
  GuardFixture(int shared, int orphans) {
    settings.Delziel = true;
    main.Optionen = 0;  // only newer files: the shared ones are left alone
    for (int i = 0; i < shared; ++i) {
      t.Write("src/geteilt/f" + std::to_string(i), "s", kOld);
      t.Write("dst/geteilt/f" + std::to_string(i), "s", kOld);
    }
    for (int i = 0; i < orphans; ++i) t.Write(Orphan(i), "alt", kOld);
  }
  static std::string Orphan(int i) {
    return (i % 2 ? "dst/b/w" : "dst/a/w") + std::to_string(i) + ".txt";
  }
  int OrphansLeft(int orphans) const {
    int left = 0;
    for (int i = 0; i < orphans; ++i) left += t.Exists(Orphan(i));
    return left;
  }
};

// A real run whose destination pass would delete at least 10 files and more than
// half of the destination asks first; the answer no (which is what an unattended
// run gives) skips the pass and reports it like the other skipped passes.
TEST(LargeDeletionGuard, AsksBeforeDeletingMostOfTheDestination) {
  struct {
    const char* name;
    int shared, orphans;
    bool guard, confirm, asked, deleted;
  } const cases[] = {
      {"20 of 30, refused", 10, 20, true, false, true, false},
      {"20 of 30, confirmed", 10, 20, true, true, true, true},
      {"20 of 30, guard off", 10, 20, false, false, false, true},
      {"5 of 30", 25, 5, true, false, false, true},
      {"10 of 20: not more than half", 10, 10, true, false, false, true},
      {"10 of 19", 9, 10, true, false, true, false},
      {"9 of 10: fewer than 10", 1, 9, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardFixture f(c.shared, c.orphans);
    f.settings.Bigdelete = c.guard;
    f.host.confirmLargeDeletions = c.confirm;
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_EQ(f.host.largeDeletions.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(f.OrphansLeft(c.orphans), c.deleted ? 0 : c.orphans);
    EXPECT_EQ(f.ctx.Deleted, c.deleted ? static_cast<unsigned>(c.orphans) : 0u);
    EXPECT_EQ(outcome.Clean(), c.deleted);
    if (c.deleted) continue;
    const std::string notice = "Löschen übersprungen, weil " + std::to_string(c.orphans) + " von " +
                               std::to_string(c.shared + c.orphans) + " Dateien gelöscht würden";
    EXPECT_EQ(outcome.skippedDeletions,
              std::vector<std::string>{"Löschen im Zielverzeichnis: " + notice});
    EXPECT_EQ(outcome.statusNotice, notice);
    EXPECT_EQ(f.host.panels[0], notice);
    const std::vector<std::string> lines = f.Lines();
    const auto title = std::find(lines.begin(), lines.end(), DeletionTitle(Side::Dest));
    ASSERT_NE(title, lines.end());
    EXPECT_EQ(*std::next(title), notice);
  }
}

// The question names the side and lists every file it would delete with its size,
// sorted by folder.
TEST(LargeDeletionGuard, TheQuestionListsTheFilesByFolder) {
  GuardFixture f(2, 12);
  f.t.Write("dst/c.txt", "12345", kOld);
  f.t.Write("dst/a/unter/z.txt", "z", kOld);
  Kopierenbutclick(f.ctx);
  ASSERT_EQ(f.host.largeDeletions.size(), 1u);
  const LargeDeletion& asked = f.host.largeDeletions[0];
  EXPECT_EQ(asked.side, Side::Dest);
  EXPECT_EQ(asked.held, 16u);
  EXPECT_EQ(LargeDeletionQuestion(asked),
            "Es würden 14 von 16 Dateien im Zielverzeichnis gelöscht.");
  std::vector<std::string> paths;
  for (const PlannedDeletion& file : asked.files) paths.push_back(file.path);
  const std::vector<std::string> expected = {
      f.t.Path("dst/c.txt"),     f.t.Path("dst/a/w0.txt"),      f.t.Path("dst/a/w10.txt"),
      f.t.Path("dst/a/w2.txt"),  f.t.Path("dst/a/w4.txt"),      f.t.Path("dst/a/w6.txt"),
      f.t.Path("dst/a/w8.txt"),  f.t.Path("dst/a/unter/z.txt"), f.t.Path("dst/b/w1.txt"),
      f.t.Path("dst/b/w11.txt"), f.t.Path("dst/b/w3.txt"),      f.t.Path("dst/b/w5.txt"),
      f.t.Path("dst/b/w7.txt"),  f.t.Path("dst/b/w9.txt"),
  };
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(asked.files[0].size, 5);
  EXPECT_EQ(asked.files[1].size, 3);
}

// A file the copy pass overwrote has two entries in the destination table; it is
// still one file of the destination. A test run shows what a real run would delete
// and asks nothing.
TEST(LargeDeletionGuard, CountsFilesNotTableEntriesAndNeverAsksInATestRun) {
  GuardFixture f(0, 11);
  for (int i = 0; i < 10; ++i) {
    f.t.Write("src/neu/f" + std::to_string(i), "neu", kNew);
    f.t.Write("dst/neu/f" + std::to_string(i), "alt", kOld);
  }
  Testbutclick(f.ctx);
  EXPECT_TRUE(f.host.largeDeletions.empty());
  EXPECT_EQ(f.ctx.Deleted, 11u);
  Kopierenbutclick(f.ctx);
  ASSERT_EQ(f.host.largeDeletions.size(), 1u);
  EXPECT_EQ(f.host.largeDeletions[0].held, 21u);
  EXPECT_EQ(f.t.Read("dst/neu/f0"), "neu");
  EXPECT_EQ(f.OrphansLeft(11), 11);
}

// The source pass asks about the source; files a moving run moved away are no
// longer the source's, files the attribute options left out still are.
TEST(LargeDeletionGuard, SourcePassCountsWhatTheSourceStillHolds) {
  test::EngineFixture f;
  TempTree src, dst;
  f.state.SourceRoot = src.Root();
  f.state.DestRoot = dst.Root();
  const auto source = [&](const std::string& rel, FileTable::Mark mark) {
    src.Write(rel);
    f.state.SourceFiles.Append(rel, 1, 1, 32);
    f.state.SourceFiles.SetMark(f.state.SourceFiles.Count() - 1, mark);
  };
  for (int i = 0; i < 10; ++i) source("weg" + std::to_string(i), FileTable::Mark::None);
  for (int i = 0; i < 9; ++i) source("da" + std::to_string(i), FileTable::Mark::Attribute);
  for (int i = 0; i < 5; ++i) source("verschoben" + std::to_string(i), FileTable::Mark::Move);
  dst.Write("x");
  f.state.DestFiles.Append("x", 1, 1, 32);
  const PassResult pass = DeletionPass(f.ctx, Side::Source, true, true);
  ASSERT_EQ(f.host.largeDeletions.size(), 1u);
  EXPECT_EQ(LargeDeletionQuestion(f.host.largeDeletions[0]),
            "Es würden 10 von 19 Dateien im Quellverzeichnis gelöscht.");
  EXPECT_EQ(pass.end, PassEnd::Skipped);
  EXPECT_EQ(pass.notice, "Löschen übersprungen, weil 10 von 19 Dateien gelöscht würden");
  EXPECT_TRUE(src.Exists("weg0"));
}

// Off, the settings block says so; on, the block is as it always was.
TEST(LargeDeletionGuard, TheSettingsBlockMentionsTheGuardOnlyWhenOff) {
  for (const bool guard : {true, false}) {
    GuardFixture f(1, 0);
    f.settings.Bigdelete = guard;
    Kopierenbutclick(f.ctx);
    EXPECT_EQ(f.Logged("Große Löschvorgänge bestätigen: Nein"), !guard);
    EXPECT_EQ(f.LinesStartingWith("Große Löschvorgänge"), guard ? 0 : 1);
  }
}

}  // namespace
}  // namespace zw
