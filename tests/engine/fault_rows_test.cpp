// Failures injected into whole runs, where the step tests of the transfer and the
// deletion cannot show them: the run goes on after each, counts and logs it, keeps
// the old target and the source, and leaves no temporary file behind; and the
// clearing of a reused backup folder, whose failures are reported and not counted.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/platform/posix_file_system.h"
#include "engine/run_driver.h"
#include "fault_run_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw {
namespace {

using test::FaultInjectingFileSystem;
using test::FaultRunFixture;
using test::FsOp;
using test::PathContains;

constexpr const char* kSkippedDeletion =
    "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";

// Three files in three folders, the middle one meets the fault: the run copies the
// other two, logs and counts the one, and nothing of it is lost.
TEST(FaultRows, EachFailureOfARunIsCountedLoggedAndLosesNothing) {
  const std::string content(200 * 1024, 'n');  // larger than the point of a full disk
  const auto io = std::make_error_code(std::errc::io_error);
  struct Case {
    const char* what;
    bool moving, oldTarget, readOnlyTarget, archiveReset;
    std::function<void(FaultInjectingFileSystem&)> inject;
    const char* outcome;  // the line after "Kopiert wird"/"Bewegt wird"; null: not transferred
    const char* extra;    // a further line expected in the log
  };
  const Case cases[] = {
      {"disk full midway through a copy", false, true, false, false,
       [](auto& fs) { fs.FailCopyAfter(64 * 1024, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"disk full midway through a copy to a new target", false, false, false, false,
       [](auto& fs) { fs.FailCopyAfter(64 * 1024, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"disk full midway through a move", true, true, false, false,
       [](auto& fs) { fs.FailCopyAfter(64 * 1024, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"copy fails", false, true, false, false,
       [&](auto& fs) { fs.Fail(FsOp::Copy, io, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"move fails", true, true, false, false,
       [&](auto& fs) { fs.Fail(FsOp::Move, io, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"target folder cannot be made", false, false, false, false,
       [&](auto& fs) { fs.Fail(FsOp::CreateFolders, io, PathContains("/dst/b")); },
       "Gelungen? Nein", nullptr},
      {"archive bit cannot be reset", false, true, false, true,
       [&](auto& fs) { fs.Fail(FsOp::WriteAttributes, io, PathContains("/src/b/2.bin")); },
       "Gelungen? Ja", "Dabei trat ein Fehler auf"},
      // A read-only target is replaced, never made writable first: one that is kept
      // stays read-only.
      {"disk full midway through a copy over a read-only target", false, true, true, true,
       [](auto& fs) { fs.FailCopyAfter(64 * 1024, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"disk full midway through a move over a read-only target", true, true, true, true,
       [](auto& fs) { fs.FailCopyAfter(64 * 1024, PathContains("b/2.bin")); }, "Gelungen? Nein",
       nullptr},
      {"source folder cannot be read", false, true, false, false,
       [&](auto& fs) { fs.Fail(FsOp::Enumerate, io, PathContains("/src/b")); }, nullptr,
       kSkippedDeletion},
  };
  for (const Case& c : cases) {
    // The production path (concurrent scans, the copy pipeline) and the sequential
    // one, which must agree line by line and file by file.
    std::vector<std::string> logs[2];
    test::TreeSnapshot trees[2];
    for (const bool concurrent : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (concurrent ? " (concurrent)" : " (sequential)"));
      FaultRunFixture f;
      f.fs.SetConcurrent(concurrent);
      f.t.Write("src/a/1.txt", "one");
      f.t.Write("src/b/2.bin", content);
      f.t.Write("src/c/3.txt", "three");
      f.t.MakeFolder("dst");
      if (c.oldTarget) f.t.Write("dst/b/2.bin", "old");
      if (c.readOnlyTarget) f.t.SetReadOnly("dst/b/2.bin", true);
      f.t.Write("dst/orphan.txt", "orphan");
      f.main.Deletecheck = c.moving;
      f.settings.Archvbit = c.archiveReset;
      // A moving job cannot delete destination orphans too.
      f.settings.Delziel = !c.moving;
      c.inject(f.fs);
      Kopierenbutclick(f.ctx);

      EXPECT_GT(f.fs.InjectedFailures(), 0);
      // The run went on: the other two files are there, moved or copied.
      EXPECT_EQ(f.t.Read("dst/a/1.txt"), "one");
      EXPECT_EQ(f.t.Read("dst/c/3.txt"), "three");
      EXPECT_EQ(f.t.Exists("src/a/1.txt"), !c.moving);
      // The faulted file: its source stays, its old target stays unless the copy itself
      // succeeded, and no temporary file is left.
      EXPECT_EQ(f.t.Read("src/b/2.bin"), content);
      const bool copied = c.outcome && std::string(c.outcome) == "Gelungen? Ja";
      if (copied) {
        EXPECT_EQ(f.t.Read("dst/b/2.bin"), content);
      } else if (c.oldTarget) {
        EXPECT_EQ(f.t.Read("dst/b/2.bin"), "old");
        struct stat st {};
        ASSERT_EQ(::stat(f.t.Path("dst/b/2.bin").c_str(), &st), 0);
        EXPECT_EQ((st.st_mode & S_IWUSR) == 0, c.readOnlyTarget);
      } else {
        EXPECT_FALSE(f.t.Exists("dst/b/2.bin"));
      }
      EXPECT_EQ(f.TemporaryFiles(), 0);

      const std::string transfer =
          (c.moving ? "Bewegt wird " : "Kopiert wird ") + f.S("b/2.bin") + " auf " + f.D("b/2.bin");
      const auto row = std::find_if(f.host.rows.begin(), f.host.rows.end(),
                                    [](const ResultRow& r) { return r.sourceName == "b/2.bin"; });
      if (c.outcome) {
        EXPECT_EQ(f.LineAfter(transfer), c.outcome);
        ASSERT_NE(row, f.host.rows.end());
        EXPECT_EQ(row->color, RowColor::RowFailed);
        EXPECT_EQ(f.ctx.Fehler, 1u);
        EXPECT_EQ(f.t.Exists("dst/orphan.txt"), c.moving);
        EXPECT_TRUE(f.Logged(std::string("3 Dateien kopiert, 0 übersprungen, ") +
                             (c.moving ? "0" : "1") + " gelöscht 1 Fehler"));
      } else {
        // An unreadable folder hides its files: none of them is transferred, and the
        // destination keeps what might be their counterparts.
        EXPECT_FALSE(f.Logged(transfer));
        EXPECT_EQ(row, f.host.rows.end());
        EXPECT_EQ(f.ctx.Fehler, 0u);
        EXPECT_TRUE(f.t.Exists("dst/orphan.txt"));
        EXPECT_TRUE(f.Logged("2 Dateien kopiert, 0 übersprungen, 0 gelöscht 0 Fehler"));
      }
      if (c.extra) {
        EXPECT_TRUE(f.Logged(c.extra)) << c.extra;
      }
      for (std::string line : f.Lines()) {
        for (std::size_t at; (at = line.find(f.t.Root())) != std::string::npos;)
          line.replace(at, f.t.Root().size(), "<root>/");
        logs[concurrent].push_back(std::move(line));
      }
      // The two runs write at different moments: compare all but the times.
      for (auto [path, entry] : test::SnapshotTree(f.t.Path(""))) {
        const std::size_t time = entry.find(' '), end = entry.find(' ', time + 1);
        trees[concurrent][path] = entry.erase(time, end == std::string::npos ? end : end - time);
      }
    }
    EXPECT_EQ(logs[true], logs[false]) << c.what;
    EXPECT_EQ(trees[true], trees[false]) << c.what;
  }
}

// Deletions that fail on either side: each is logged and counted, and the pass goes
// on with the next orphan.
TEST(FaultRows, FailedDeletionsAreCountedAndThePassesGoOn) {
  FaultRunFixture f;
  for (const char* name : {"s1.txt", "s2.txt"}) f.t.Write(std::string("src/") + name);
  for (const char* name : {"d1.txt", "d2.txt"}) f.t.Write(std::string("dst/") + name);
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  f.fs.Fail(FsOp::Delete, busy, PathContains("/src/s1.txt"));
  f.fs.Fail(FsOp::Delete, busy, PathContains("/dst/d1.txt"));
  f.main.Auswahl = 1;  // only files that exist there: nothing is copied, all are orphans
  f.settings.Delquelle = f.settings.Delziel = true;
  Kopierenbutclick(f.ctx);

  for (const auto& [path, failed] :
       {std::pair{f.S("s1.txt"), true}, std::pair{f.S("s2.txt"), false},
        std::pair{f.D("d1.txt"), true}, std::pair{f.D("d2.txt"), false}}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(
        f.Logged(failed ? "Löschen von " + path + " scheiterte" : "Gelöscht wurde " + path));
    EXPECT_EQ(::access(path.c_str(), F_OK) == 0, failed);
  }
  std::vector<RowColor> colors;
  for (const ResultRow& row : f.host.rows) colors.push_back(row.color);
  EXPECT_EQ(std::count(colors.begin(), colors.end(), RowColor::RowFailed), 2);
  EXPECT_EQ(std::count(colors.begin(), colors.end(), RowColor::RowDeleted), 2);
  EXPECT_EQ(f.ctx.Fehler, 2u);
  EXPECT_TRUE(f.Logged("0 Dateien kopiert, 2 übersprungen, 4 gelöscht 2 Fehler"));
}

// The clearing of a reused backup folder meets a file it cannot delete, a folder it
// cannot remove, a folder it cannot read: each is reported with the "scheiterte"
// line and left in place, the rest is cleared, the run copies into the folder all
// the same, and none of it counts in Fehler; the outcome names each.
TEST(FaultRows, BackupFolderClearingReportsWhatItCannotRemove) {
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  struct Case {
    const char* what;
    std::function<void(FaultInjectingFileSystem&)> inject;
    std::vector<std::string> failed;   // relative to the backup folder
    std::vector<std::string> deleted;  // relative to the backup folder
    std::vector<std::string> kept;     // relative to the backup folder
  };
  const Case cases[] = {
      {"a file cannot be deleted",
       [&](auto& fs) { fs.Fail(FsOp::Delete, busy, PathContains("P/y.txt")); },
       {"P/y.txt", "P"},
       {"x.txt", "P/Q/z.txt", "P/Q"},
       {"P/y.txt"}},
      {"a folder cannot be removed",
       [&](auto& fs) { fs.Fail(FsOp::RemoveFolder, busy, PathContains("P/Q")); },
       {"P/Q", "P"},
       {"x.txt", "P/y.txt", "P/Q/z.txt"},
       {"P/Q/"}},
      {"a folder cannot be read",
       [&](auto& fs) { fs.Fail(FsOp::Enumerate, busy, PathContains("Backup1/P")); },
       {"P"},
       {"x.txt"},
       {"P/y.txt", "P/Q/z.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultRunFixture f;
    f.t.Write("src/new.txt", "new");
    for (const char* old : {"x.txt", "P/y.txt", "P/Q/z.txt"})
      f.t.Write(std::string("dst/Backup1/") + old, "old");
    f.settings.Anzahlbackups = 1;
    f.settings.Laufendenummer = 1;
    c.inject(f.fs);
    const RunOutcome outcome = Kopierenbutclick(f.ctx);

    const std::string backup = f.D("Backup1/");
    for (const std::string& rel : c.failed)
      EXPECT_TRUE(f.Logged("Löschen von " + backup + rel + " scheiterte")) << rel;
    for (const std::string& rel : c.deleted) {
      EXPECT_TRUE(f.Logged("Gelöscht wurde " + backup + rel)) << rel;
      EXPECT_FALSE(f.t.Exists("dst/Backup1/" + rel)) << rel;
    }
    for (const std::string& rel : c.kept) EXPECT_TRUE(f.t.Exists("dst/Backup1/" + rel)) << rel;
    EXPECT_EQ(f.t.Read("dst/Backup1/new.txt"), "new");
    EXPECT_EQ(f.ctx.Fehler, 0u);
    // Not a failed file operation of the run, but a failure all the same: the outcome
    // names each path, so an unattended run exits 1.
    std::vector<std::string> failedPaths;
    for (const std::string& rel : c.failed) failedPaths.push_back(backup + rel);
    std::sort(failedPaths.begin(), failedPaths.end());
    std::vector<std::string> reported = outcome.failedClearings;
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, failedPaths);
    EXPECT_FALSE(outcome.Clean());
    EXPECT_EQ(f.settings.Laufendenummer, 1);  // a ring of one
  }
}

}  // namespace
}  // namespace zw
