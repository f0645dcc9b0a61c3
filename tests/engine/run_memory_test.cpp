// What the runs remember between them: the archive state of a source that cannot keep
// it, and what each destination held, which the source deletion pass under the
// archive option must have vouched for before it deletes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_text.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/memory_state_store.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

// A source whose file system refuses the archive reset with one error (no user
// attributes: ENOTSUP; mounted read-only: EROFS), as the real one does there.
class RefusingSource : public test::ForwardingFileSystem {
 public:
  explicit RefusingSource(std::errc error) : error_(std::make_error_code(error)) {}
  std::error_code WriteAttributes(const std::string& p, std::uint32_t a) override {
    return Refused(p) ? error_ : ForwardingFileSystem::WriteAttributes(p, a);
  }
  platform::CopyPreparation* Preparation() override { return Offer(preparation_); }
  std::string root;  // the source folder, with "/"

 private:
  class Refusing final : public test::ForwardingPreparation {
   public:
    explicit Refusing(RefusingSource& fs) : ForwardingPreparation(fs.inner_), fs_(fs) {}
    std::error_code WriteSourceAttributes(platform::PreparedCopy& c, const std::string& s,
                                          std::uint32_t a) override {
      return fs_.Refused(s) ? fs_.error_ : ForwardingPreparation::WriteSourceAttributes(c, s, a);
    }

   private:
    RefusingSource& fs_;
  };

  bool Refused(const std::string& path) const { return !root.empty() && path.starts_with(root); }
  std::error_code error_;
  Refusing preparation_{*this};
};

// Counts the syncs of a file system.
class CountingSyncs : public test::ForwardingFileSystem {
 public:
  std::error_code SyncFileSystemOf(const std::string& path) override {
    ++syncs;
    return ForwardingFileSystem::SyncFileSystemOf(path);
  }
  int syncs = 0;
};

struct MemoryFixture : test::EngineFixture {
  explicit MemoryFixture(platform::FileSystem& fs = platform::RealFileSystem())
      : EngineFixture(fs) {
    t.MakeFolder("src");
    host.selected[0] = t.Path("src");
    UseDestination("dst");
    settings.Uebergeordneterorder = false;
    main.Shortformat = false;  // the detailed log
    main.Keinergebnisfenster1 = true;
    ctx.store = &store;
  }
  // The preset "Full Sync": changed files with the archive bit, orphans deleted on
  // both sides.
  void FullSync() {
    main.Optionen = 5;
    main.Archivbit = true;
    settings.Archvbit = settings.Delquelle = settings.Delziel = true;
  }
  void UseDestination(const std::string& folder) { host.selected[1] = t.Path(folder); }
  RunOutcome Run(bool realRun = true) {
    log.Clear();
    return realRun ? Kopierenbutclick(ctx) : Testbutclick(ctx);
  }
  std::string Kept(const std::string& relative) const {
    return "Nicht gelöscht, da nie im Zielverzeichnis: " + t.Path("src/" + relative);
  }

  test::TempTree t;
  test::MemoryStateStore store;
};

std::vector<std::string> SourceFiles(const MemoryFixture& f) {
  std::vector<std::string> files;
  for (const std::string& path : f.t.List())
    if (path.starts_with("src/") && path.back() != '/') files.push_back(path.substr(4));
  return files;
}

// Two backup disks used in turn: a file backed up on one is no orphan of the other,
// so every source file stays; only a file that a disk held and no longer holds (its
// copy deleted there) is deleted from the source, and the test run says so first.
TEST(RunMemory, DestinationsUsedInTurnKeepEverySourceFile) {
  MemoryFixture f;
  f.FullSync();
  f.t.Write("src/base.txt");
  f.t.Write("dstB/base.txt");  // both disks began with it
  f.t.Write("src/a.txt");
  f.t.Write("src/b.txt");
  f.Run();  // disk A
  f.UseDestination("dstB");
  f.Run();  // nothing to copy: the bits are clear
  EXPECT_TRUE(f.Logged(f.Kept("a.txt")));
  f.t.Write("src/c.txt");
  f.Run();  // c onto disk B
  f.UseDestination("dst");
  f.Run();
  EXPECT_TRUE(f.Logged(f.Kept("c.txt")));
  EXPECT_EQ(f.ctx.Deleted, 0u);
  EXPECT_EQ(SourceFiles(f), (std::vector<std::string>{"a.txt", "b.txt", "base.txt", "c.txt"}));

  ASSERT_EQ(std::remove(f.t.Path("dst/a.txt").c_str()), 0);
  f.Run(false);
  EXPECT_TRUE(f.Logged("Gelöscht würde " + f.t.Path("src/a.txt")));
  EXPECT_EQ(f.LinesStartingWith("Gelöscht würde "), 1);
  EXPECT_TRUE(f.Logged(f.Kept("c.txt")));
  EXPECT_TRUE(f.t.Exists("src/a.txt"));
  f.Run();
  EXPECT_EQ(f.ctx.Deleted, 1u);
  EXPECT_EQ(SourceFiles(f), (std::vector<std::string>{"b.txt", "base.txt", "c.txt"}));
  // Gone from both sides, it is no longer held there.
  EXPECT_EQ(f.store.HeldAt("dst"), (std::set<std::string>{"b.txt", "base.txt"}));
}

// The large-deletion guard counts what the source pass would delete: on a disk used
// in turn, source files it never held are no deletions, so nothing is asked; files
// deleted on the disk that held them are.
TEST(RunMemory, TheLargeDeletionGuardCountsOnlyDeletionsMadeOnTheDestination) {
  MemoryFixture f;
  f.FullSync();
  f.t.Write("src/base.txt");
  f.t.Write("dstB/base.txt");
  for (int i = 0; i < 12; ++i) f.t.Write("src/f" + std::to_string(i));
  f.Run();  // disk A
  f.Run();  // finds the copies there
  f.UseDestination("dstB");
  EXPECT_TRUE(f.Run().Clean());
  EXPECT_TRUE(f.host.largeDeletions.empty());
  EXPECT_EQ(SourceFiles(f).size(), 13u);

  f.UseDestination("dst");
  for (int i = 0; i < 11; ++i)
    ASSERT_EQ(std::remove(f.t.Path("dst/f" + std::to_string(i)).c_str()), 0);
  EXPECT_FALSE(f.Run().Clean());
  ASSERT_EQ(f.host.largeDeletions.size(), 1u);
  EXPECT_EQ(LargeDeletionQuestion(f.host.largeDeletions[0]),
            "Es würden 11 von 13 Dateien im Quellverzeichnis gelöscht.");
  EXPECT_EQ(SourceFiles(f).size(), 13u);
}

// Without a store nothing vouches for a deletion: under the archive option the source
// keeps its files; without the option the pass deletes orphans as before.
TEST(RunMemory, WithoutAStoreTheArchiveOptionDeletesNothingFromTheSource) {
  for (const bool archiveOnly : {true, false}) {
    SCOPED_TRACE(archiveOnly ? "archive option" : "without it");
    MemoryFixture f;
    f.ctx.store = nullptr;
    f.FullSync();
    f.t.Write("src/a.txt");
    f.t.Write("src/b.txt");
    f.Run();
    ASSERT_EQ(std::remove(f.t.Path("dst/a.txt").c_str()), 0);
    f.main.Archivbit = archiveOnly;
    // A rule that selects nothing, so that a stays an orphan without the option too.
    f.main.Optionen = static_cast<int>(SourceRule::OlderThanDate);
    f.main.Dateedit = EncodeDateTime(2000, 1, 1, 0, 0, 0);
    f.Run();
    EXPECT_EQ(f.t.Exists("src/a.txt"), archiveOnly);
    EXPECT_EQ(f.Logged(f.Kept("a.txt")), archiveOnly);
  }
}

// A date folder on a disk that is not mounted: the first run of the day copies the
// one new file into a folder on the mount point, the second finds it there and must
// not take the files of earlier nights for deletions made on that destination.
TEST(RunMemory, ADateFolderWithAMissingDiskDeletesNothingOnTheSecondRun) {
  MemoryFixture f;
  f.FullSync();
  for (int i = 0; i < 5; ++i) f.t.Write("src/old" + std::to_string(i) + ".txt");
  f.Run();  // last night, onto the disk
  f.t.Write("src/new.txt");
  f.settings.Createdatefolder = true;
  f.UseDestination("unmounted/disk");
  f.clock += 1;
  f.Run();
  f.Run();
  EXPECT_EQ(f.ctx.Deleted, 0u);
  EXPECT_EQ(SourceFiles(f).size(), 6u);
  EXPECT_EQ(f.LinesStartingWith("Nicht gelöscht, da nie im Zielverzeichnis: "), 5);
}

// A source that cannot keep the archive bit has it kept in the store: the default
// options copy everything once without a failure, then only what is new or changed;
// a stamp of a file gone from the source is dropped. Without a store the reset fails
// as it always did.
TEST(RunMemory, ASourceWithoutArchiveBitsKeepsThemInTheStore) {
  for (const std::errc error :
       {std::errc::operation_not_supported, std::errc::read_only_file_system}) {
    SCOPED_TRACE(static_cast<int>(error));
    RefusingSource fs(error);
    MemoryFixture f(fs);
    fs.root = f.t.Path("src/");
    for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"}) f.t.Write(std::string("src/") + name);
    const RunOutcome first = f.Run();
    EXPECT_EQ(first.fehler, 0u);
    EXPECT_EQ(first.copied, 3u);
    EXPECT_EQ(f.store.StampsAt("src").size(), 3u);
    EXPECT_EQ(f.Run().copied, 0u);
    f.t.Write("src/d.jpg");
    f.t.Write("src/a.jpg", "changed");
    EXPECT_EQ(f.Run().copied, 2u);
    EXPECT_EQ(f.Run().copied, 0u);
    ASSERT_EQ(std::remove(f.t.Path("src/b.jpg").c_str()), 0);
    f.Run();
    EXPECT_EQ(f.store.StampsAt("src").count("b.jpg"), 0u);
    EXPECT_EQ(f.store.StampsAt("src").size(), 3u);

    MemoryFixture bare(fs);
    fs.root = bare.t.Path("src/");
    bare.ctx.store = nullptr;
    bare.t.Write("src/a.jpg");
    EXPECT_EQ(bare.Run().fehler, 1u);
  }
}

// What a destination holds is recorded from its scan whenever it changed since the
// last run, a file put there by hand included; a run that finds what the last one
// left records nothing of the scan but confirms that run's copies, and one that
// changed nothing writes nothing.
TEST(RunMemory, FoundFilesAreRecordedWhenTheDestinationChanged) {
  MemoryFixture f;
  f.FullSync();
  f.t.Write("src/a.txt");
  f.t.Write("dst/byhand.txt");
  f.settings.Delziel = false;
  f.Run();
  EXPECT_EQ(f.store.HeldAt("dst"), (std::set<std::string>{"a.txt", "byhand.txt"}));
  EXPECT_EQ(f.store.UnconfirmedAt("dst"), (std::set<std::string>{"a.txt"}));
  const int records = f.store.heldRecords;
  const int writes = f.store.writes;
  f.Run();
  EXPECT_EQ(f.store.heldRecords, records);
  EXPECT_EQ(f.store.writes, writes + 1);
  EXPECT_TRUE(f.store.UnconfirmedAt("dst").empty());
  f.Run();
  EXPECT_EQ(f.store.writes, writes + 1);  // nothing changed, nothing written
  f.t.Write("dst/later.txt");
  f.Run();
  EXPECT_EQ(f.store.HeldAt("dst"), (std::set<std::string>{"a.txt", "byhand.txt", "later.txt"}));
  const int afterChange = f.store.heldRecords;
  f.Run();
  EXPECT_EQ(f.store.heldRecords, afterChange);
}

// No sync waits for a run's copies: they are recorded unconfirmed, as a power cut may
// still take them back, and vouch for no source deletion until a later scan finds
// them. A copy the next scan misses (taken back, or deleted there) is forgotten, so
// that no later run's match confirms it: its source file stays, run after run, while
// a copy that was found once vouches for deleting its source when it is gone.
TEST(RunMemory, ACopyVouchesForASourceDeletionOnlyOnceALaterScanFoundIt) {
  CountingSyncs fs;
  MemoryFixture f(fs);
  f.FullSync();
  f.t.Write("src/base.txt");
  f.t.Write("dst/base.txt");  // so that the destination is never empty
  f.t.Write("src/lost.txt");
  f.t.Write("src/kept.txt");
  f.Run();
  EXPECT_EQ(fs.syncs, 0);
  EXPECT_EQ(f.store.UnconfirmedAt("dst"), (std::set<std::string>{"kept.txt", "lost.txt"}));
  ASSERT_EQ(std::remove(f.t.Path("dst/lost.txt").c_str()), 0);  // as by a power cut
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    f.Run(run != 1);
    EXPECT_TRUE(f.Logged(f.Kept("lost.txt")));
    EXPECT_TRUE(f.t.Exists("src/lost.txt"));
  }
  EXPECT_EQ(f.store.HeldAt("dst"), (std::set<std::string>{"base.txt", "kept.txt"}));
  EXPECT_EQ(f.ctx.Deleted, 0u);

  ASSERT_EQ(std::remove(f.t.Path("dst/kept.txt").c_str()), 0);
  f.Run();
  EXPECT_EQ(f.ctx.Deleted, 1u);
  EXPECT_FALSE(f.t.Exists("src/kept.txt"));
  EXPECT_TRUE(f.t.Exists("src/lost.txt"));
}

// A backup ring empties its backup folder on every real run, so that what the store
// recorded there vouches for nothing: a source file the archive option leaves out is
// kept even where the store recorded it in that backup folder. The test run finds the
// old generation still there; the real run clears it first.
TEST(RunMemory, UnderABackupRingTheSourceDeletionPassDeletesNothing) {
  MemoryFixture f;
  f.FullSync();
  f.settings.Anzahlbackups = 2;
  f.settings.Laufendenummer = 1;
  f.t.Write("src/a.txt");
  f.t.Write("src/sub/b.txt");
  f.Run();  // into Backup1, recorded as held there
  ASSERT_EQ(f.store.HeldAt("dst/Backup1"), (std::set<std::string>{"a.txt", "sub/b.txt"}));
  f.t.Write("src/c.txt");
  f.Run();  // c into Backup2
  ASSERT_TRUE(f.t.Exists("dst/Backup2/c.txt"));
  ASSERT_EQ(std::remove(f.t.Path("dst/Backup1/a.txt").c_str()), 0);

  f.Run(false);  // Backup1 as it is: b alone
  EXPECT_EQ(f.LinesStartingWith("Gelöscht würde " + f.t.Path("src/")), 0);
  EXPECT_TRUE(f.Logged(f.Kept("a.txt")));
  EXPECT_TRUE(f.Logged(f.Kept("c.txt")));

  EXPECT_EQ(f.Run().deleted, 0u);
  EXPECT_EQ(SourceFiles(f), (std::vector<std::string>{"a.txt", "c.txt", "sub/b.txt"}));
}

// A record the store does not take is a failure of the run: logged, and a problem
// line that an unattended run prints on standard error and that fails its exit
// status. The files themselves are handled as ever.
TEST(RunMemory, AFailedWriteOfTheStoreFailsTheRun) {
  MemoryFixture f;
  f.main.Logfileerstellen1 = true;
  f.t.Write("src/a.txt");
  f.store.writeError = std::make_error_code(std::errc::is_a_directory);
  const std::string line = "Zustandsdatenbank nicht geschrieben: /state/zwilling/state.db: " +
                           GermanErrorText(f.store.writeError);
  const RunOutcome outcome = f.Run();
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(outcome.copied, 1u);
  EXPECT_TRUE(f.t.Exists("dst/a.txt"));
  EXPECT_EQ(outcome.stateNotWritten, line);
  EXPECT_FALSE(outcome.Clean());
  EXPECT_EQ(outcome.ProblemLines(), std::vector<std::string>{line});
  EXPECT_TRUE(f.Logged(line));

  // A test run records nothing, and so cannot fail to.
  const RunOutcome test = f.Run(false);
  EXPECT_TRUE(test.stateNotWritten.empty());
  f.store.writeError.clear();
  EXPECT_TRUE(f.Run().Clean());
}

}  // namespace
}  // namespace zw
