// Counterparts by the file systems' case rule, through whole runs: exact names when
// both trees are case-sensitive, case variants paired when either is not.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/exfat_mount.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

constexpr std::time_t kOld = 1'600'000'000;
constexpr std::time_t kNew = 1'700'000'000;

// Copies files newer than their counterpart (or without one) from source to
// destination and deletes destination files without counterpart.
void NewerOnlyWithDestinationDeletion(test::EngineFixture& f, const std::string& source,
                                      const std::string& dest) {
  f.host.selected[0] = source;
  f.host.selected[1] = dest;
  f.settings.Uebergeordneterorder = false;
  f.settings.Delziel = true;
  f.main.Optionen = 0;
}

TEST(CaseRule, CaseVariantsPairOnlyWhereAFileSystemIgnoresCase) {
  for (const bool insensitive : {false, true}) {
    SCOPED_TRACE(insensitive ? "one side case-insensitive" : "both case-sensitive");
    test::FaultInjectingFileSystem fs;
    if (insensitive) fs.AnswerNameCase(platform::NameCase::Insensitive);
    test::EngineFixture f(fs);
    TempTree t;
    t.Write("src/bericht.doc", "old", kOld);
    t.Write("dst/Bericht.DOC", "newer", kNew);
    t.Write("src/Notes.txt", "N", kNew);
    t.Write("src/NOTES.txt", "NOTES", kNew);
    NewerOnlyWithDestinationDeletion(f, t.Path("src"), t.Path("dst"));
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_TRUE(outcome.Clean());
    // Paired, the older source file is not copied and its counterpart stays; apart,
    // the source file is new there and the destination file an orphan.
    EXPECT_EQ(t.Exists("dst/Bericht.DOC"), insensitive);
    EXPECT_EQ(t.Exists("dst/bericht.doc"), !insensitive);
    // Twins in a case-sensitive source are two files; over a case-insensitive side the
    // second (in listing order) finds the first's copy as its counterpart, as it would
    // on the stick.
    EXPECT_EQ(t.Exists("dst/Notes.txt") + t.Exists("dst/NOTES.txt"), insensitive ? 1 : 2);
  }
}

// A source on Linux, the destination an exFAT stick: a source "bericht.doc" and the
// stick's "Bericht.DOC" are one file there. Exact matching would copy over it and then
// delete it as an orphan, losing the file.
TEST(CaseRule, ExfatDestinationKeepsTheOneFileOfTwoSpellings) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  TempTree t;
  t.Write("src/bericht.doc", "new content", kNew);
  t.Write("src/sub/Foto.JPG", "jpg", kNew);
  {
    const std::string old = stick.Root() + "Bericht.DOC";
    std::FILE* f = std::fopen(old.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    std::fclose(f);
    const timespec times[2] = {{kOld, 0}, {kOld, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
  }
  test::EngineFixture f;
  NewerOnlyWithDestinationDeletion(f, t.Path("src"), stick.Root());
  f.settings.Archvbit = false;  // the source keeps its attributes; the stick has none
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(outcome.fehler, 0u) << testing::PrintToString(f.Lines());
  EXPECT_EQ(outcome.deleted, 0u);
  std::FILE* in = std::fopen((stick.Root() + "bericht.doc").c_str(), "r");
  ASSERT_NE(in, nullptr);
  char buffer[32] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, in);
  std::fclose(in);
  EXPECT_EQ(std::string(buffer, n), "new content");
  // A second run finds everything in place: nothing copied, nothing deleted.
  test::EngineFixture again;
  NewerOnlyWithDestinationDeletion(again, t.Path("src"), stick.Root());
  again.settings.Archvbit = false;
  const RunOutcome second = Kopierenbutclick(again.ctx);
  EXPECT_TRUE(second.Clean());
  EXPECT_EQ(second.deleted, 0u);
}

}  // namespace
}  // namespace zw
