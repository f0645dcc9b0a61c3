#include "engine/deletion.h"
#include "engine/result_rows.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/outside_link.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::EngineFixture;
using test::TempTree;

struct DeletionFixture : EngineFixture {
  DeletionFixture() {
    state.SourceRoot = src.Root();
    state.DestRoot = dst.Root();
  }
  void Source(const std::string& rel, bool onDisk = true) {
    if (onDisk) src.Write(rel);
    state.SourceFiles.Append(rel, 1, 1, 32);
  }
  void Dest(const std::string& rel, bool onDisk = true) {
    if (onDisk) dst.Write(rel);
    state.DestFiles.Append(rel, 1, 1, 32);
  }
  TempTree src, dst;
};

// Runs the pass on side after the other side's scan found files; true when it ended
// by abort.
bool EndsByAbort(RunContext& ctx, Side side, bool realRun) {
  return DeletionPass(ctx, side, realRun, true).end == PassEnd::Aborted;
}

// The guards of a pass: the other side's scan incomplete, or without any file while
// this side has orphans, deletes nothing and says why; without orphans an empty other
// side is no reason to say anything.
TEST(DeletionPass, GuardsAgainstAMissingOrEmptyOtherSide) {
  const std::string incomplete =
      "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";
  const std::string destGone = "Löschen übersprungen, weil das Zielverzeichnis fehlt oder leer ist";
  const std::string sourceEmpty = "Löschen übersprungen, weil das Quellverzeichnis leer ist";
  struct {
    const char* name;
    Side side;
    bool otherFound, otherComplete, orphans;
    PassEnd end;
    std::string notice;
  } const cases[] = {
      {"destination missing or empty", Side::Source, false, true, true, PassEnd::Skipped, destGone},
      {"source empty", Side::Dest, false, true, true, PassEnd::Skipped, sourceEmpty},
      {"destination unreadable", Side::Source, true, false, true, PassEnd::Skipped, incomplete},
      {"source unreadable", Side::Dest, true, false, true, PassEnd::Skipped, incomplete},
      {"nothing to delete anyway", Side::Source, false, true, false, PassEnd::Completed, ""},
      {"other side complete with files", Side::Dest, true, true, true, PassEnd::Completed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeletionFixture f;
    const bool source = c.side == Side::Source;
    (source ? f.state.DestScanComplete : f.state.SourceScanComplete) = c.otherComplete;
    if (c.orphans) source ? f.Source("orphan.txt") : f.Dest("orphan.txt");
    const PassResult pass = DeletionPass(f.ctx, c.side, true, c.otherFound);
    EXPECT_EQ(pass.end, c.end);
    EXPECT_EQ(pass.notice, c.notice);
    if (c.orphans) {
      EXPECT_EQ((source ? f.src : f.dst).Exists("orphan.txt"), c.end == PassEnd::Skipped);
    }
    if (c.end == PassEnd::Skipped) {
      EXPECT_EQ(f.Lines(), (std::vector<std::string>{DeletionTitle(c.side), c.notice}));
      EXPECT_EQ(f.host.panels[0], c.notice);
      EXPECT_EQ(f.ctx.Deleted, 0u);
    } else {
      EXPECT_EQ(f.Lines().at(0), DeletionTitle(c.side));
    }
  }
}

// A source file the attribute options left out is still the counterpart of its
// destination file; a file the negated filter left out is not.
TEST(DeletionPass, AttributeMarkedSourceEntriesAreCounterparts) {
  DeletionFixture f;
  f.Source(".bashrc");
  f.Source("skipped.tmp");
  f.state.SourceFiles.SetMark(0, FileTable::Mark::Attribute);
  f.state.SourceFiles.SetMark(1, FileTable::Mark::Scan);
  f.Dest(".bashrc");
  f.Dest("skipped.tmp");
  EXPECT_FALSE(EndsByAbort(f.ctx, Side::Dest, true));
  EXPECT_TRUE(f.dst.Exists(".bashrc"));
  EXPECT_FALSE(f.dst.Exists("skipped.tmp"));
  // The source pass never deletes a marked entry.
  EXPECT_FALSE(EndsByAbort(f.ctx, Side::Source, true));
  EXPECT_TRUE(f.src.Exists(".bashrc"));
}

TEST(SourceDeletionPass, DeletesSourceFilesWithoutCounterpart) {
  for (bool realRun : {false, true}) {
    SCOPED_TRACE(realRun ? "real run" : "test run");
    DeletionFixture f;
    f.Source("keep/Bericht.DOC");
    f.Source("orphan.txt");
    f.Source("copied.txt");
    f.Dest("KEEP/bericht.doc");
    f.Dest("copied.txt", false);  // appended by the copy pass: present
    EXPECT_FALSE(EndsByAbort(f.ctx, Side::Source, realRun));
    const std::string path = f.src.Path("orphan.txt");
    const std::vector<std::string> expected = {
        "\r\nLöschprotokoll Quellverzeichnis\r\n",
        (realRun ? "Gelöscht wurde " : "Gelöscht würde ") + path,
    };
    EXPECT_EQ(f.Lines(), expected);
    EXPECT_EQ(f.src.Exists("orphan.txt"), !realRun);
    EXPECT_TRUE(f.src.Exists("keep/Bericht.DOC"));
    EXPECT_EQ(f.ctx.Deleted, 1u);
    EXPECT_EQ(f.ctx.Fehler, 0u);
    ASSERT_EQ(f.host.rows.size(), 1u);
    EXPECT_EQ(f.host.rows[0].sourceName, "orphan.txt");
    EXPECT_EQ(f.host.rows[0].destName, "");
    EXPECT_EQ(ResultDateText(f.host.rows[0].destSize, f.host.rows[0].destDate, f.ctx.format), "-");
    EXPECT_EQ(f.host.rows[0].color, realRun ? RowColor::RowDeleted : RowColor::RowWouldDelete);
    // Deleted files stay in the tables.
    EXPECT_EQ(f.state.SourceFiles.Path(1), "orphan.txt");
  }
}

TEST(SourceDeletionPass, MovingRunDeletesNothing) {
  DeletionFixture f;
  f.Source("a.txt");
  f.Source("b.txt");
  f.state.SourceFiles.SetMark(0, FileTable::Mark::Move);
  f.state.SourceFiles.SetMark(1, FileTable::Mark::Move);
  EXPECT_FALSE(EndsByAbort(f.ctx, Side::Source, true));
  EXPECT_TRUE(f.src.Exists("a.txt") && f.src.Exists("b.txt"));
  EXPECT_EQ(f.ctx.Deleted, 0u);
}

TEST(DestDeletionPass, CounterpartsAreTheSourcePathsAsScanned) {
  DeletionFixture f;
  f.Source("moved.txt", false);  // moved by the copy pass: move mark
  f.Source("notmoved.txt");      // visited, not transferred, moving run: move mark
  f.Source("skipped.tmp");       // left out by a negated filter: scan mark
  f.Source("Case.txt");
  f.state.SourceFiles.SetMark(0, FileTable::Mark::Move);
  f.state.SourceFiles.SetMark(1, FileTable::Mark::Move);
  f.state.SourceFiles.SetMark(2, FileTable::Mark::Scan);
  f.Dest("notmoved.txt");
  f.Dest("skipped.tmp");
  f.Dest("CASE.TXT");
  f.Dest("orphan/deep.txt");
  f.Dest("hidden.tmp");
  f.state.DestFiles.SetMark(4, FileTable::Mark::Scan);
  f.Dest("moved.txt");  // appended by the move
  EXPECT_FALSE(EndsByAbort(f.ctx, Side::Dest, true));
  EXPECT_EQ(f.dst.List(), (std::vector<std::string>{"CASE.TXT", "hidden.tmp", "moved.txt",
                                                    "notmoved.txt", "orphan/"}));
  EXPECT_EQ(f.ctx.Deleted, 2u);
  const std::vector<std::string> expected = {
      "\r\nLöschprotokoll Zielverzeichnis\r\n",
      "Gelöscht wurde " + f.dst.Path("skipped.tmp"),
      "Gelöscht wurde " + f.dst.Path("orphan/deep.txt"),
  };
  EXPECT_EQ(f.Lines(), expected);
  ASSERT_EQ(f.host.rows.size(), 2u);
  EXPECT_EQ(f.host.rows[1].sourceName, "");
  EXPECT_EQ(ResultSizeText(f.host.rows[1].sourceSize), "-");
  EXPECT_EQ(f.host.rows[1].destName, "orphan/deep.txt");
  EXPECT_EQ(ResultSizeText(f.host.rows[1].destSize), "1");
}

// Deleted, the orphan's name goes; the file, hard-linked outside the trees, keeps its
// mode there.
TEST(DeleteDestEntry, ReadOnlyOrphanNeedsTheArchiveBox) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    DeletionFixture f;
    f.state.ResetArchiveBit = reset;
    f.Dest("ro.txt");
    const test::OutsideLink snapshot(f.dst.Path("ro.txt"));
    const RowColor color = DeleteEntry(f.ctx, Side::Dest, 0, true);
    EXPECT_EQ(f.dst.Exists("ro.txt"), !reset);
    EXPECT_TRUE(snapshot.Unchanged());
    const std::string path = f.dst.Path("ro.txt");
    EXPECT_EQ(f.Lines().at(0),
              reset ? "Gelöscht wurde " + path : "Löschen von " + path + " scheiterte");
    EXPECT_EQ(color, reset ? RowColor::RowDeleted : RowColor::RowFailed);
    EXPECT_EQ(f.ctx.Deleted, 1u);
    EXPECT_EQ(f.ctx.Fehler, reset ? 0u : 1u);
  }
}

// The failure rows of a deletion step, on both sides.
TEST(DeleteEntry, FailureTable) {
  using test::FsOp;
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  struct {
    const char* name;
    bool readOnly;
    FsOp failing;
    bool deleted;
  } const cases[] = {
      {"file in use", false, FsOp::Delete, false},
      // Nothing is made writable first: attribute writes play no part.
      {"attribute writes fail, file read-only", true, FsOp::WriteAttributes, true},
      {"attribute writes fail, file writable", false, FsOp::WriteAttributes, true},
  };
  for (bool sourceSide : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (sourceSide ? " (source)" : " (destination)"));
      test::FaultInjectingFileSystem fs;
      DeletionFixture f;
      RunContext ctx = f.ContextFor(f.host, fs);
      f.state.ResetArchiveBit = true;
      sourceSide ? f.Source("f.txt") : f.Dest("f.txt");
      const TempTree& tree = sourceSide ? f.src : f.dst;
      if (c.readOnly) tree.SetReadOnly("f.txt", true);
      fs.Fail(c.failing, busy);
      const RowColor color = DeleteEntry(ctx, sourceSide ? Side::Source : Side::Dest, 0, true);
      EXPECT_EQ(tree.Exists("f.txt"), !c.deleted);
      const std::string path = tree.Path("f.txt");
      // A failure is followed by its reason.
      const std::vector<std::string> expected =
          c.deleted
              ? std::vector<std::string>{"Gelöscht wurde " + path}
              : std::vector<std::string>{"Löschen von " + path + " scheiterte", ErrorLine(busy)};
      EXPECT_EQ(f.Lines(), expected);
      EXPECT_EQ(color, c.deleted ? RowColor::RowDeleted : RowColor::RowFailed);
      EXPECT_EQ(ctx.Deleted, 1u);
      EXPECT_EQ(ctx.Fehler, c.deleted ? 0u : 1u);
    }
  }
}

TEST(DeletionPasses, TestRunChangesNothingOnDisk) {
  test::FaultInjectingFileSystem fs;
  DeletionFixture f;
  RunContext ctx = f.ContextFor(f.host, fs);
  f.Source("s.txt");
  f.Dest("d.txt");
  f.dst.SetReadOnly("d.txt", true);
  EXPECT_FALSE(EndsByAbort(ctx, Side::Source, false));
  EXPECT_FALSE(EndsByAbort(ctx, Side::Dest, false));
  EXPECT_EQ(ctx.Deleted, 2u);
  EXPECT_EQ(fs.ChangingCalls(), 0);
  EXPECT_EQ(f.host.rows.at(1).color, RowColor::RowWouldDelete);
}

TEST(DeleteSourceEntry, FileAlreadyGoneIsAFailure) {
  DeletionFixture f;
  f.Source("gone.txt", false);
  EXPECT_EQ(DeleteEntry(f.ctx, Side::Source, 0, true), RowColor::RowFailed);
  EXPECT_TRUE(f.Logged("Löschen von " + f.src.Path("gone.txt") + " scheiterte"));
  EXPECT_EQ(f.ctx.Fehler, 1u);
  EXPECT_EQ(f.ctx.Deleted, 1u);
}

TEST(DeletionPasses, SwitchesForRowsAndLog) {
  DeletionFixture f;
  f.ctx.options.live.noResultWindow = true;
  f.ctx.options.live.log = false;
  f.Source("s.txt");
  f.Dest("d/x.txt");
  EXPECT_FALSE(EndsByAbort(f.ctx, Side::Source, true));
  EXPECT_FALSE(EndsByAbort(f.ctx, Side::Dest, true));
  EXPECT_TRUE(f.host.rows.empty());
  EXPECT_TRUE(f.Lines().empty());
  EXPECT_EQ(f.ctx.Deleted, 2u);
  // Only files go; the emptied folder stays.
  EXPECT_EQ(f.src.List(), std::vector<std::string>{});
  EXPECT_EQ(f.dst.List(), std::vector<std::string>{"d/"});
}

TEST(DeletionPasses, AbortStopsBeforeTheNextEntry) {
  for (bool sourceSide : {true, false}) {
    SCOPED_TRACE(sourceSide);
    DeletionFixture f;
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) sourceSide ? f.Source(name) : f.Dest(name);
    // The result row of the first deletion is the moment to press Abbrechen.
    struct AbortingHost : test::RecordingHost {
      RunState* state = nullptr;
      void AddResultRow(ResultRow row) override {
        RecordingHost::AddResultRow(row);
        state->AbortRequested = true;
      }
    } host;
    host.state = &f.state;
    RunContext ctx = f.ContextFor(host, f.ctx.fs);
    EXPECT_TRUE(EndsByAbort(ctx, sourceSide ? Side::Source : Side::Dest, true));
    EXPECT_EQ(ctx.Deleted, 1u);
    EXPECT_EQ(host.panelResets, 1);
    EXPECT_EQ(host.panels[0],
              sourceSide ? "Löschen in der Quelle abgebrochen" : "Löschen im Ziel abgebrochen");
    const TempTree& side = sourceSide ? f.src : f.dst;
    EXPECT_EQ(side.List(), (std::vector<std::string>{"2.txt", "3.txt"}));
  }
}

}  // namespace
}  // namespace zw
