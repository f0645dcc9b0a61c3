// What a run deletes because it copied is on disk first: a move across file systems
// removes its source only after a sync of the destination that follows its copy, batch
// by batch, and the source deletion pass syncs the destination before its first
// deletion. A failed sync or removal keeps the source, and is reported and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/error_text.h"
#include "engine/run_driver.h"
#include "fault_run_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::FaultInjectingFileSystem;
using test::FsOp;

struct DurableRun : test::FaultRunFixture {
  explicit DurableRun(int files) {
    // One thread, so that every copy is one recorded call (a copy published ahead by
    // the pipeline's workers would not be).
    fs.SetConcurrent(false);
    fs.RecordOrder(true);
    for (int i = 0; i < files; ++i) t.Write("src/f" + std::to_string(i), "ten bytes!");
    t.MakeFolder("dst");
  }
  long Count(FsOp op) const {
    const auto calls = fs.RecordedCalls();
    return std::count_if(calls.begin(), calls.end(),
                         [op](const FaultInjectingFileSystem::Call& c) { return c.op == op; });
  }
  // Every removal of a source file comes after a sync that follows every copy and
  // move before it.
  void ExpectEveryRemovalAfterASyncOfItsCopies() const {
    bool unsynced = false;
    for (const FaultInjectingFileSystem::Call& call : fs.RecordedCalls()) {
      if (call.op == FsOp::Copy || call.op == FsOp::Move) unsynced = true;
      if (call.op == FsOp::Sync) unsynced = false;
      const bool removal = call.op == FsOp::RemoveMovedSource ||
                           (call.op == FsOp::Delete && call.path.starts_with(t.Path("src/")));
      if (removal) {
        EXPECT_FALSE(unsynced) << "removed before a sync: " << call.path;
      }
    }
  }
};

TEST(DurableMoves, SourcesGoBatchByBatchEachAfterOneSync) {
  struct Case {
    const char* what;
    bool across;
    std::size_t files;
    std::int64_t bytes;
    long syncs;
  } const cases[] = {
      {"three files a batch", true, 3, 1 << 20, 3},  // 3, 3, 1
      {"45 bytes a batch", true, 100, 45, 2},        // 5 (50 bytes), 2
      {"one batch at the end", true, 100, 1 << 20, 1},
      {"renamed on one file system", false, 3, 1 << 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DurableRun f(7);
    f.fs.MoveAcrossFileSystems(c.across);
    f.ctx.moveBatchFiles = c.files;
    f.ctx.moveBatchBytes = c.bytes;
    f.main.Deletecheck = true;
    const RunOutcome outcome = Kopierenbutclick(f.ctx);

    EXPECT_EQ(f.Count(FsOp::Sync), c.syncs);
    EXPECT_EQ(f.Count(FsOp::RemoveMovedSource), c.across ? 7 : 0);
    f.ExpectEveryRemovalAfterASyncOfItsCopies();
    for (int i = 0; i < 7; ++i) {
      const std::string name = "f" + std::to_string(i);
      EXPECT_FALSE(f.t.Exists("src/" + name)) << name;
      EXPECT_EQ(f.t.Read("dst/" + name), "ten bytes!");
    }
    // The log is that of moves done one by one.
    EXPECT_EQ(f.LinesStartingWith("Bewegt wird "), 7);
    EXPECT_EQ(f.LinesStartingWith("Gelungen? Ja"), 7);
    EXPECT_EQ(f.Lines().size(), 13u + 1 + 14 + 1);  // settings, title, moves, summary
    EXPECT_TRUE(f.Logged("7 Dateien kopiert, 0 übersprungen, 0 gelöscht 0 Fehler"));
    EXPECT_EQ(outcome.fehler, 0u);
    ASSERT_EQ(f.host.rows.size(), 7u);
    for (const ResultRow& row : f.host.rows) EXPECT_EQ(row.color, RowColor::RowCopied);
  }
}

// An abort (a stop signal arrives as one) ends the pass after the current file; the
// sources of the files moved so far still go, after a sync.
TEST(DurableMoves, AbortRemovesTheSourcesMovedSoFar) {
  DurableRun f(7);
  f.fs.MoveAcrossFileSystems(true);
  f.main.Deletecheck = true;
  f.host.onProcessEvents = [&f] {
    if (f.fs.Calls(FsOp::Move) == 4) f.state.AbortRequested = true;
  };
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_EQ(outcome.end, RunEnd::Aborted);
  EXPECT_EQ(f.Count(FsOp::Sync), 1);
  f.ExpectEveryRemovalAfterASyncOfItsCopies();
  int moved = 0;
  for (int i = 0; i < 7; ++i) {
    const std::string name = "f" + std::to_string(i);
    const bool there = f.t.Exists("dst/" + name);
    EXPECT_NE(f.t.Exists("src/" + name), there) << name;
    moved += there ? 1 : 0;
  }
  EXPECT_EQ(moved, f.fs.Calls(FsOp::Move));
  EXPECT_GE(moved, 4);
  EXPECT_LT(moved, 7);
}

// Whatever fails after the copy, the file is in the destination ("Gelungen? Ja" holds)
// and its source stays, reported as a failed deletion.
TEST(DurableMoves, AFailedSyncOrRemovalKeepsTheSourceAndCountsIt) {
  const auto io = std::make_error_code(std::errc::io_error);
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  struct Case {
    const char* what;
    std::function<void(FaultInjectingFileSystem&)> inject;
    std::size_t kept;
    std::string reason;  // the line before the kept sources, if any
    std::error_code error;
  } const cases[] = {
      {"second sync fails", [&](auto& fs) { fs.Fail(FsOp::Sync, io, test::AnyPath(), 2); }, 3,
       "konnten nicht auf den Datenträger geschrieben werden", io},
      {"one removal fails",
       [&](auto& fs) { fs.Fail(FsOp::RemoveMovedSource, busy, test::PathContains("/src/f5")); }, 1,
       "", busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DurableRun f(7);
    f.fs.MoveAcrossFileSystems(true);
    f.ctx.moveBatchFiles = 3;
    f.main.Deletecheck = true;
    c.inject(f.fs);
    const RunOutcome outcome = Kopierenbutclick(f.ctx);

    std::vector<std::string> kept;
    for (int i = 0; i < 7; ++i) {
      const std::string name = "f" + std::to_string(i);
      EXPECT_EQ(f.t.Read("dst/" + name), "ten bytes!");
      if (f.t.Exists("src/" + name)) kept.push_back(name);
    }
    ASSERT_EQ(kept.size(), c.kept);
    EXPECT_EQ(f.LinesStartingWith("Gelungen? Ja"), 7);
    const std::vector<std::string> lines = f.Lines();
    for (const std::string& name : kept) {
      const auto line =
          std::find(lines.begin(), lines.end(), "Löschen von " + f.S(name) + " scheiterte");
      ASSERT_NE(line, lines.end()) << name;
      if (c.reason.empty()) {
        ASSERT_NE(line + 1, lines.end());
        EXPECT_EQ(line[1], "Fehler: " + GermanErrorText(c.error));
      }
      const auto row =
          std::find_if(f.host.rows.begin(), f.host.rows.end(), [&](const ResultRow& r) {
            return r.sourceName == name && r.color == RowColor::RowFailed;
          });
      EXPECT_NE(row, f.host.rows.end()) << name;
    }
    if (!c.reason.empty()) {
      EXPECT_TRUE(f.Logged("Die Kopien in " + f.t.Path("dst/") + " " + c.reason));
      EXPECT_TRUE(f.Logged("Fehler: " + GermanErrorText(c.error)));
    }
    EXPECT_EQ(outcome.fehler, c.kept);
    EXPECT_TRUE(f.Logged("7 Dateien kopiert, 0 übersprungen, 0 gelöscht " + std::to_string(c.kept) +
                         " Fehler"));
  }
}

TEST(DurableSourcePass, SyncsTheDestinationBeforeItsFirstDeletion) {
  struct Case {
    const char* what;
    bool realRun;
    bool syncFails;
  } const cases[] = {
      {"real run", true, false}, {"sync fails", true, true}, {"test run", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DurableRun f(0);
    f.t.Write("src/a.txt", "new", 1700000000);  // copied over its older counterpart
    f.t.Write("dst/a.txt", "old", 1600000000);
    f.t.Write("src/orphan1.txt");  // not copied: only files that exist there are
    f.t.Write("src/orphan2.txt");
    f.main.Optionen = 0;
    f.main.Auswahl = 1;
    f.settings.Delquelle = true;
    const auto io = std::make_error_code(std::errc::io_error);
    if (c.syncFails) f.fs.Fail(FsOp::Sync, io);
    const RunOutcome outcome = c.realRun ? Kopierenbutclick(f.ctx) : Testbutclick(f.ctx);

    EXPECT_EQ(f.fs.Calls(FsOp::Sync), c.realRun ? 1 : 0);
    f.ExpectEveryRemovalAfterASyncOfItsCopies();
    const bool deleted = c.realRun && !c.syncFails;
    EXPECT_NE(f.t.Exists("src/orphan1.txt"), deleted);
    EXPECT_NE(f.t.Exists("src/orphan2.txt"), deleted);
    EXPECT_EQ(f.t.Read("dst/a.txt"), c.realRun ? "new" : "old");
    if (c.syncFails) {
      const char* notice =
          "Löschen übersprungen, weil das Zielverzeichnis nicht auf den Datenträger geschrieben "
          "werden konnte";
      EXPECT_EQ(f.fs.Calls(FsOp::Delete), 0);
      EXPECT_TRUE(f.Logged(notice));
      EXPECT_TRUE(f.Logged("Fehler: " + GermanErrorText(io)));
      EXPECT_EQ(outcome.fehler, 1u);
      EXPECT_EQ(outcome.skippedDeletions,
                std::vector<std::string>{std::string("Löschen im Quellverzeichnis: ") + notice});
    } else {
      EXPECT_EQ(outcome.fehler, 0u);
      EXPECT_EQ(outcome.deleted, 2u);
    }
  }
}

}  // namespace
}  // namespace zw
