#include "engine/versions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "run_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/forwarding_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

constexpr std::time_t kOld = 1600000000;
constexpr std::time_t kNew = 1700000000;
// The fixture's clock (2024-06-01 12:00:00) names the run's folder.
constexpr const char* kRun = "dst/.zwilling-versionen/2024-06-01 120000/";

// A file system without hard links (as exFAT or vfat): versions are copies.
class NoLinks : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::error_code LinkFile(const std::string&, const platform::CopiedVersion&, const std::string&,
                           platform::IfReadOnly) override {
    return std::make_error_code(std::errc::operation_not_permitted);
  }
};

// "src" with a newer a.txt; "dst" with the old a.txt and an orphan o.txt; both
// deletion boxes on the destination side.
struct VersionsFixture : test::RunFixture {
  explicit VersionsFixture(platform::FileSystem& fs = platform::RealFileSystem()) : RunFixture(fs) {
    settings.Delziel = true;
    settings.Versionen = true;
    main.Optionen = 0;  // newer files
    t.Write("src/d/a.txt", "neu", kNew);
    t.Write("dst/d/a.txt", "alt", kOld);
    t.Write("dst/o.txt", "verwaist", kOld);
  }
};

// With versions on, the file a real run replaces and the orphan it deletes are found
// under the run's folder with their old content, the change done, each logged; with
// the option off, in a test run and inside date and backup folders nothing is kept.
TEST(Versions, KeepsWhatARealRunReplacesAndDeletes) {
  struct {
    const char* name;
    bool versions, real, dateFolder;
    int backups;
    int workers;
    bool kept;
  } const cases[] = {
      {"on, one after another", true, true, false, 0, 0, true},
      {"on, with the pipeline", true, true, false, 0, 4, true},
      {"off", false, true, false, 0, 0, false},
      {"test run", true, false, false, 0, 0, false},
      {"date folder", true, true, true, 0, 0, false},
      {"backup folders", true, true, false, 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VersionsFixture f;
    f.settings.Versionen = c.versions;
    f.settings.Createdatefolder = c.dateFolder;
    f.settings.Anzahlbackups = c.backups;
    f.ctx.copyWorkers = c.workers;
    const RunOutcome outcome = c.real ? Kopierenbutclick(f.ctx) : Testbutclick(f.ctx);
    ASSERT_EQ(outcome.end, RunEnd::Completed);
    EXPECT_EQ(f.ctx.Fehler, 0u);
    if (!c.kept) {
      EXPECT_FALSE(f.t.Exists("dst/.zwilling-versionen"));
      EXPECT_EQ(f.LinesStartingWith("Alte Fassung"), 0);
      EXPECT_TRUE(outcome.keptVersions.empty());
      continue;
    }
    EXPECT_EQ(f.t.Read("dst/d/a.txt"), "neu");
    EXPECT_FALSE(f.t.Exists("dst/o.txt"));
    EXPECT_EQ(f.t.Read(std::string(kRun) + "d/a.txt"), "alt");
    EXPECT_EQ(f.t.Read(std::string(kRun) + "o.txt"), "verwaist");
    EXPECT_EQ(f.t.MTime(std::string(kRun) + "d/a.txt"), kOld);
    EXPECT_TRUE(f.Logged("Alte Fassung aufbewahrt: " + f.t.Path(kRun) + "d/a.txt"));
    EXPECT_TRUE(f.Logged("Alte Fassung aufbewahrt: " + f.t.Path(kRun) + "o.txt"));
    ASSERT_EQ(outcome.keptVersions.size(), 2u);
    EXPECT_EQ(outcome.keptVersions[0].relative, "d/a.txt");
    EXPECT_FALSE(outcome.keptVersions[0].deleted);
    EXPECT_EQ(outcome.keptVersions[1].relative, "o.txt");
    EXPECT_TRUE(outcome.keptVersions[1].deleted);
    EXPECT_TRUE(f.Logged("Ersetzte und gelöschte Dateien aufbewahren: Ja, 30 Tage"));
  }
}

// The kept versions are never scanned: the next run neither deletes nor copies them,
// and the versions folder of the source is no file to copy.
TEST(Versions, TheVersionsFolderIsNoPartOfEitherSide) {
  VersionsFixture f;
  f.settings.Delquelle = true;
  f.t.Write("src/.zwilling-versionen/2024-05-20 080000/q.txt", "alt in der Quelle", kOld);
  ASSERT_TRUE(Kopierenbutclick(f.ctx).Clean());
  f.clock += 1.0 / 24;
  f.log.Clear();
  const RunOutcome second = Kopierenbutclick(f.ctx);
  EXPECT_TRUE(second.Clean());
  EXPECT_EQ(f.ctx.Copied, 0u);
  EXPECT_EQ(f.ctx.Deleted, 0u);
  EXPECT_EQ(f.ctx.Total, 1u);
  EXPECT_TRUE(f.t.Exists(std::string(kRun) + "o.txt"));
  EXPECT_TRUE(f.t.Exists("src/.zwilling-versionen/2024-05-20 080000/q.txt"));
  EXPECT_FALSE(f.t.Exists("dst/.zwilling-versionen/2024-05-20 080000"));
}

// A source file is kept in the chosen source folder, also when the run creates the
// parent folder in the destination (the source's table root is then its parent).
TEST(Versions, KeepsSourceFilesInTheChosenSourceFolder) {
  VersionsFixture f;
  f.settings.Uebergeordneterorder = true;
  f.settings.Delziel = false;
  f.settings.Delquelle = true;
  f.main.Archivbit = false;
  f.main.Auswahl = 1;  // only files the destination holds
  f.t.Write("src/s.txt", "nur in der Quelle", kOld);
  f.t.Write("dst/src/d/a.txt", "alt", kOld);
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  ASSERT_TRUE(outcome.Clean());
  EXPECT_FALSE(f.t.Exists("src/s.txt"));
  EXPECT_EQ(f.t.Read("src/.zwilling-versionen/2024-06-01 120000/s.txt"), "nur in der Quelle");
  EXPECT_FALSE(f.t.Exists(".zwilling-versionen"));
  ASSERT_EQ(outcome.keptVersions.size(), 2u);
  EXPECT_EQ(outcome.keptVersions[0].relative, "src/d/a.txt");
  EXPECT_EQ(outcome.keptVersions[1].side, Side::Source);
  EXPECT_EQ(outcome.keptVersions[1].relative, "src/s.txt");
}

// A side that holds nothing but kept versions is empty for the guards of the
// deletion passes and of the copy pass.
TEST(Versions, KeptVersionsAreNoContentForTheEmptySideGuards) {
  {
    SCOPED_TRACE("empty source");
    TempTree t;
    test::EngineFixture f;
    f.host.selected[0] = t.Path("src");
    f.host.selected[1] = t.Path("dst");
    f.settings.Uebergeordneterorder = false;
    f.settings.Delziel = true;
    t.Write("src/.zwilling-versionen/2024-05-01 080000/a.txt");
    t.Write("dst/a.txt");
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_EQ(outcome.statusNotice, "Löschen übersprungen, weil das Quellverzeichnis leer ist");
    EXPECT_TRUE(t.Exists("dst/a.txt"));
  }
  {
    SCOPED_TRACE("empty destination");
    TempTree t;
    test::EngineFixture f;
    f.host.selected[0] = t.Path("src");
    f.host.selected[1] = t.Path("dst");
    f.settings.Uebergeordneterorder = false;
    f.settings.Delquelle = true;
    f.main.Auswahl = 1;  // only files the destination holds
    t.Write("src/a.txt");
    t.Write("dst/.zwilling-versionen/2024-05-01 080000/a.txt");
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_FALSE(outcome.skippedCopy.empty());
    EXPECT_TRUE(t.Exists("src/a.txt"));
  }
}

// Read-only and hard-linked targets, a file system without hard links and a move
// keep the replaced file too; a move's source is not kept.
TEST(Versions, KeepsEveryKindOfReplacedTarget) {
  NoLinks noLinks(platform::RealFileSystem());
  struct {
    const char* name;
    bool readOnly, linked, withoutLinks, move;
  } const cases[] = {
      {"read-only", true, false, false, false},
      {"hard-linked", false, true, false, false},
      {"no hard links", false, false, true, false},
      {"move", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VersionsFixture f(c.withoutLinks ? static_cast<platform::FileSystem&>(noLinks)
                                     : platform::RealFileSystem());
    f.settings.Delziel = !c.move;
    f.main.Deletecheck = c.move;
    if (c.readOnly) f.t.SetReadOnly("dst/d/a.txt", true);
    if (c.linked) {
      ASSERT_EQ(::link(f.t.Path("dst/d/a.txt").c_str(), f.t.Path("anderswo.txt").c_str()), 0);
    }
    ASSERT_TRUE(Kopierenbutclick(f.ctx).Clean());
    EXPECT_EQ(f.t.Read("dst/d/a.txt"), "neu");
    EXPECT_EQ(f.t.Read(std::string(kRun) + "d/a.txt"), "alt");
    if (c.linked) {
      EXPECT_EQ(f.t.Read("anderswo.txt"), "alt");
    }
    if (c.move) {
      EXPECT_FALSE(f.t.Exists("src/d/a.txt"));
      EXPECT_FALSE(f.t.Exists("src/.zwilling-versionen"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(f.t.Path(std::string(kRun) + "d/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, c.linked ? 2u : 1u);
  }
}

// A version that cannot be kept fails the copy or the deletion: the file stays as it
// was, and the log says why.
TEST(Versions, AFailureToKeepFailsTheChange) {
  test::FaultInjectingFileSystem fs;
  fs.Fail(test::FsOp::CreateFolders, std::make_error_code(std::errc::no_space_on_device),
          test::PathContains(".zwilling-versionen"));
  VersionsFixture f(fs);
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_EQ(outcome.fehler, 2u);
  EXPECT_EQ(f.t.Read("dst/d/a.txt"), "alt");
  EXPECT_EQ(f.t.Read("dst/o.txt"), "verwaist");
  EXPECT_EQ(f.LinesStartingWith("Alte Fassung nicht aufbewahrt, daher nicht geändert: "), 2);
  EXPECT_EQ(f.LinesStartingWith("Gelungen? Nein"), 1);
  EXPECT_TRUE(outcome.keptVersions.empty());
}

// At the end of a real run the run folders older than the days set go; 0 keeps them,
// and what is not a run folder stays.
TEST(Versions, RemovesRunFoldersOlderThanTheDaysSet) {
  struct {
    int days;
    bool oldStays;
  } const cases[] = {{30, false}, {0, true}, {90, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    VersionsFixture f;
    f.settings.Versionentage = c.days;
    f.t.Write("dst/.zwilling-versionen/2024-04-01 120000/x/alt.txt");
    f.t.SetReadOnly("dst/.zwilling-versionen/2024-04-01 120000/x/alt.txt", true);
    f.t.Write("dst/.zwilling-versionen/2024-05-25 120000/jung.txt");
    f.t.Write("dst/.zwilling-versionen/notizen/n.txt");
    f.t.Write("src/.zwilling-versionen/2024-04-01 120000/q.txt");
    ASSERT_TRUE(Kopierenbutclick(f.ctx).Clean());
    EXPECT_EQ(f.t.Exists("dst/.zwilling-versionen/2024-04-01 120000"), c.oldStays);
    EXPECT_EQ(f.t.Exists("src/.zwilling-versionen/2024-04-01 120000"), c.oldStays);
    EXPECT_TRUE(f.t.Exists("dst/.zwilling-versionen/2024-05-25 120000/jung.txt"));
    EXPECT_TRUE(f.t.Exists("dst/.zwilling-versionen/notizen/n.txt"));
    EXPECT_TRUE(f.t.Exists(std::string(kRun) + "o.txt"));
    EXPECT_EQ(f.Logged("Alte Fassungen entfernt: " +
                       f.t.Path("dst/.zwilling-versionen/2024-04-01 120000/")),
              !c.oldStays);
  }
}

// Two runs within one second keep their versions apart.
TEST(Versions, TwoRunsInOneSecondTakeTwoFolders) {
  VersionsFixture f;
  ASSERT_TRUE(Kopierenbutclick(f.ctx).Clean());
  f.t.Write("src/d/a.txt", "neuer", kNew + 10);
  ASSERT_TRUE(Kopierenbutclick(f.ctx).Clean());
  EXPECT_EQ(f.t.Read(std::string(kRun) + "d/a.txt"), "alt");
  EXPECT_EQ(f.t.Read("dst/.zwilling-versionen/2024-06-01 120000 (2)/d/a.txt"), "neu");
}

// The restore of a replaced or deleted file from a run's record, and its refusals.
TEST(Versions, RestoresAKeptVersionUnlessThePlaceChanged) {
  struct {
    const char* name;
    int change;  // 0 none, 1 the replaced file written to, 2 the version gone, 3 the
                 // deleted file's path taken
    std::size_t which;
    const char* refusal;
  } const cases[] = {
      {"replaced", 0, 0, ""},
      {"deleted", 0, 1, ""},
      {"changed since", 1, 0, "Die Datei wurde seit dem Lauf geändert"},
      {"version gone", 2, 0, "Die alte Fassung ist nicht mehr vorhanden"},
      {"path taken", 3, 1, "Die Datei ist inzwischen wieder vorhanden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VersionsFixture f;
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    ASSERT_EQ(outcome.keptVersions.size(), 2u);
    const KeptVersion& kept = outcome.keptVersions[c.which];
    if (c.change == 1) f.t.Write("dst/d/a.txt", "anders", kNew + 60);
    if (c.change == 2) ::unlink(kept.version.c_str());
    if (c.change == 3) f.t.Write("dst/o.txt", "neu angelegt");
    const std::string message = RestoreKeptVersion(platform::RealFileSystem(), kept);
    EXPECT_TRUE(message.starts_with(c.refusal)) << message;
    if (*c.refusal) continue;
    EXPECT_EQ(f.t.Read(c.which == 0 ? "dst/d/a.txt" : "dst/o.txt"),
              c.which == 0 ? "alt" : "verwaist");
  }
}

// The versions view lists the runs newest first with their files, and restores a
// file; what it replaces is kept itself.
TEST(Versions, ListsRunsAndRestoresFromThem) {
  TempTree t;
  t.Write("dst/.zwilling-versionen/2024-04-01 120000/a/x.txt", "x alt");
  t.Write("dst/.zwilling-versionen/2024-05-01 120000/y.txt", "y alt");
  t.Write("dst/.zwilling-versionen/notizen/n.txt");
  t.Write("dst/a/x.txt", "x jetzt");
  const auto runs = ListVersionRuns(platform::RealFileSystem(), t.Path("dst/"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].name, "2024-05-01 120000");
  EXPECT_EQ(runs[0].files, std::vector<std::string>{"y.txt"});
  EXPECT_EQ(runs[1].files, std::vector<std::string>{"a/x.txt"});
  const auto failures = RestoreFromRun(platform::RealFileSystem(), t.Path("dst"), runs[1].name,
                                       {"a/x.txt"}, EncodeDateTime(2024, 6, 2, 9, 30, 0));
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(t.Read("dst/a/x.txt"), "x alt");
  EXPECT_EQ(t.Read("dst/.zwilling-versionen/2024-06-02 093000/a/x.txt"), "x jetzt");
}

}  // namespace
}  // namespace zw
