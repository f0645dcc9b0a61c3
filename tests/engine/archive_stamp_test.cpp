// Archive-only runs after a folder of the source was renamed or duplicated: the
// files in its new place read as changed, so they are copied again and never taken
// for files the destination no longer holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/platform_test_util.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

// Runs "src" into "dst" of tree as a real run with the archive options ("Nur bei
// gesetztem Archiv Bit", "Archivbit zurücksetzen"); fullSync adds the Full Sync
// preset's rule and both deletion passes. Returns the log.
std::vector<std::string> ArchiveRun(const TempTree& tree, bool fullSync) {
  auto f = std::make_unique<test::EngineFixture>();
  f->host.selected[0] = tree.Path("src");
  f->host.selected[1] = tree.Path("dst");
  f->settings.Uebergeordneterorder = false;
  f->main.Archivbit = true;
  f->settings.Archvbit = true;
  if (fullSync) {
    f->main.Optionen = 5;  // "Ungleich"
    f->settings.Maxminutes = 1;
    f->settings.Delquelle = f->settings.Delziel = true;
  }
  Kopierenbutclick(f->ctx);
  EXPECT_EQ(f->ctx.Fehler, 0u);
  return f->Lines();
}

long Count(const std::vector<std::string>& lines, const std::string& prefix) {
  long n = 0;
  for (const std::string& line : lines) n += line.starts_with(prefix) ? 1 : 0;
  return n;
}

void Rename(const TempTree& tree, const char* from, const char* to) {
  ASSERT_EQ(std::rename(tree.Path(from).c_str(), tree.Path(to).c_str()), 0);
}

struct ArchiveStampRuns : testing::Test {
  void SetUp() override {
    if (!test::UserXattrsWork(t.Root())) GTEST_SKIP() << "no user xattrs here";
    t.Write("src/Fotos/a.jpg", "a", 1700000000);
    t.Write("src/Fotos/b.jpg", "b", 1700000000);
    t.Write("src/c.txt", "c", 1700000000);
    t.MakeFolder("dst");
  }
  TempTree t;
};

TEST_F(ArchiveStampRuns, AFolderRenamedWithMvIsOfferedForCopyingAgain) {
  EXPECT_EQ(Count(ArchiveRun(t, false), "Kopiert wird "), 3);
  EXPECT_EQ(Count(ArchiveRun(t, false), "Kopiert wird "), 0);
  Rename(t, "src/Fotos", "src/Urlaub");
  const std::vector<std::string> log = ArchiveRun(t, false);
  EXPECT_EQ(Count(log, "Kopiert wird " + t.Path("src/Urlaub/")), 2);
  EXPECT_EQ(Count(log, "Kopiert wird "), 2);
  EXPECT_EQ(t.Read("dst/Urlaub/a.jpg"), "a");
  EXPECT_EQ(Count(ArchiveRun(t, false), "Kopiert wird "), 0);
}

TEST_F(ArchiveStampRuns, AFolderDuplicatedWithItsXattrsReadsSet) {
  ArchiveRun(t, false);
  const test::ProgramOutput cp =
      test::RunProgram({"cp", "-a", "--preserve=all", t.Path("src/Fotos"), t.Path("src/Kopie")},
                       {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(cp.status, 0) << cp.output;
  const std::vector<std::string> log = ArchiveRun(t, false);
  EXPECT_EQ(Count(log, "Kopiert wird " + t.Path("src/Kopie/")), 2);
  EXPECT_EQ(Count(log, "Kopiert wird "), 2);  // the originals stay backed up
  EXPECT_EQ(t.Read("dst/Kopie/b.jpg"), "b");
}

// Full Sync deletes source files whose bit is clear and that the destination lacks;
// the renamed files are copied instead, and only their old copies go.
TEST_F(ArchiveStampRuns, FullSyncAfterMvDeletesNothingOfTheRenamedFilesFromTheSource) {
  ArchiveRun(t, true);
  ASSERT_TRUE(t.Exists("dst/Fotos/a.jpg"));
  Rename(t, "src/Fotos", "src/Urlaub");
  const std::vector<std::string> log = ArchiveRun(t, true);
  EXPECT_EQ(t.Read("src/Urlaub/a.jpg"), "a");
  EXPECT_EQ(t.Read("src/Urlaub/b.jpg"), "b");
  EXPECT_EQ(t.Read("src/c.txt"), "c");
  EXPECT_EQ(t.Read("dst/Urlaub/a.jpg"), "a");
  EXPECT_EQ(t.Read("dst/Urlaub/b.jpg"), "b");
  EXPECT_FALSE(t.Exists("dst/Fotos/a.jpg"));  // the destination pass's orphans
  EXPECT_EQ(Count(log, "Gelöscht wurde " + t.Path("src/")), 0);
  EXPECT_EQ(Count(log, "Gelöscht wurde " + t.Path("dst/Fotos/")), 2);
}

}  // namespace
}  // namespace zw
