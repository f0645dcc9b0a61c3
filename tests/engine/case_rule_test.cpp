// Counterparts by the file systems' case rule, through whole runs: exact names when
// both trees are case-sensitive, case variants paired when either is not.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/exfat_mount.h"
#include "support/fault_injecting_file_system.h"
#include "support/plain_files.h"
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
    EXPECT_EQ(outcome.end, RunEnd::Completed);
    // Paired, the older source file is not copied and its counterpart stays; apart,
    // the source file is new there and the destination file an orphan.
    EXPECT_EQ(t.Exists("dst/Bericht.DOC"), insensitive);
    EXPECT_EQ(t.Exists("dst/bericht.doc"), !insensitive);
    // Twins in a case-sensitive source are two files; onto a case-insensitive side
    // only the first (in listing order) is copied, and the second fails.
    EXPECT_EQ(t.Exists("dst/Notes.txt") + t.Exists("dst/NOTES.txt"), insensitive ? 1 : 2);
    EXPECT_EQ(outcome.fehler, insensitive ? 1u : 0u);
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
  ASSERT_TRUE(test::WriteFileAt(stick.Root() + "Bericht.DOC", "old", kOld));
  test::EngineFixture f;
  NewerOnlyWithDestinationDeletion(f, t.Path("src"), stick.Root());
  f.settings.Archvbit = false;  // the source keeps its attributes; the stick has none
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(outcome.fehler, 0u) << testing::PrintToString(f.Lines());
  EXPECT_EQ(outcome.deleted, 0u);
  EXPECT_EQ(test::ReadFileAt(stick.Root() + "bericht.doc"), "new content");
  // A second run finds everything in place: nothing copied, nothing deleted.
  test::EngineFixture again;
  NewerOnlyWithDestinationDeletion(again, t.Path("src"), stick.Root());
  again.settings.Archvbit = false;
  const RunOutcome second = Kopierenbutclick(again.ctx);
  EXPECT_TRUE(second.Clean());
  EXPECT_EQ(second.deleted, 0u);
}

bool ArchiveBitSet(const std::string& path) {
  std::uint32_t attributes = 0;
  EXPECT_FALSE(platform::RealFileSystem().ReadAttributes(path, attributes)) << path;
  return (attributes & platform::kArchive) != 0;
}

long RowsOf(const test::EngineFixture& f, RowColor color) {
  return std::count_if(f.host.rows.begin(), f.host.rows.end(),
                       [&](const ResultRow& r) { return r.color == color; });
}

// Two pairs of names in a Linux source that differ only in case, one pair in the
// file name and one in a folder's, copied onto an exFAT stick: the first of each is
// copied, the second fails with the name of the first, in every mode and on every
// run; moving leaves the second in the source, and its archive bit stays set. A
// third file of the twin folder goes into the one folder the stick has.
TEST(CaseRule, CaseTwinsOntoAStickAreNeverMerged) {
  const struct {
    const char* what;
    bool moving;
    bool archive;  // copy only with the archive bit set, and reset it
  } modes[] = {{"copying", false, false}, {"moving", true, false}, {"archive bit", false, true}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    test::ExfatMount stick;
    if (!stick.Ready()) GTEST_SKIP() << stick.Why();
    TempTree t;
    const std::string src = t.Path("src") + "/";
    const std::string twins[2][2] = {{"Foto.jpg", "foto.jpg"}, {"Fotos/a.jpg", "fotos/a.jpg"}};
    for (const auto& pair : twins)
      for (const std::string& name : pair) ASSERT_TRUE(test::WriteFileAt(src + name, name, kNew));
    ASSERT_TRUE(test::WriteFileAt(src + "fotos/b.jpg", "b", kNew));

    for (int run = 1; run <= (mode.moving ? 1 : 2); ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      test::EngineFixture f;
      f.host.selected[0] = src;
      f.host.selected[1] = stick.Root();
      f.settings.Uebergeordneterorder = false;
      f.main.Optionen = 4;  // every file
      f.main.Deletecheck = mode.moving;
      f.main.Archivbit = mode.archive;
      f.settings.Archvbit = mode.archive;
      const RunOutcome outcome = Kopierenbutclick(f.ctx);
      EXPECT_EQ(outcome.end, RunEnd::Completed);
      EXPECT_EQ(outcome.fehler, 2u);
      EXPECT_EQ(RowsOf(f, RowColor::RowFailed), 2);
      EXPECT_EQ(test::ListedNames(stick.Root()).size(), 2u);
      EXPECT_EQ(test::ListedNames(stick.Root() + "Fotos"),
                (std::vector<std::string>{"a.jpg", "b.jpg"}));
      for (const auto& pair : twins) {
        // The stick holds the first of the pair; which one that is, is the listing order
        // of the source.
        const std::string onStick = test::ReadFileAt(stick.Root() + pair[0]);
        const bool firstIsZero = onStick == pair[0];
        ASSERT_TRUE(firstIsZero || onStick == pair[1]) << onStick;
        const std::string& first = pair[firstIsZero ? 0 : 1];
        const std::string& second = pair[firstIsZero ? 1 : 0];
        const std::vector<std::string> lines = f.Lines();
        const auto at = std::find(lines.begin(), lines.end(),
                                  (mode.moving ? "Bewegt wird " : "Kopiert wird ") + src + second +
                                      " auf " + stick.Root() + second);
        ASSERT_LE(at + 3, lines.end()) << testing::PrintToString(lines);
        EXPECT_EQ(at[1], "Gelungen? Nein");
        EXPECT_EQ(at[2],
                  "Name unterscheidet sich nur in der Groß-/Kleinschreibung von " + src + first);
        EXPECT_EQ(test::ReadFileAt(src + second), second);
        EXPECT_EQ(test::ReadFileAt(src + first), mode.moving ? "<missing>" : first);
        if (mode.archive) {
          EXPECT_TRUE(ArchiveBitSet(src + second));
          EXPECT_FALSE(ArchiveBitSet(src + first));
        }
      }
    }
  }
}

// Both deletion passes pair each twin with the one file on the stick: neither twin is
// deleted from the source, nor their copy from the stick, on the first run (the stick
// empty before) or a later one.
TEST(CaseRule, DeletionPassesPairTwinsWithTheirOneCopy) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  TempTree t;
  t.Write("src/Notes.txt", "N", kNew);
  t.Write("src/NOTES.txt", "NOTES", kNew);
  t.Write("src/Sub/x.txt", "Sub", kNew);
  t.Write("src/sub/x.txt", "sub", kNew);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::EngineFixture f;
    f.host.selected[0] = t.Path("src");
    f.host.selected[1] = stick.Root();
    f.settings.Uebergeordneterorder = false;
    f.settings.Delquelle = true;
    f.settings.Delziel = true;
    f.settings.Archvbit = false;
    f.main.Archivbit = false;
    f.main.Optionen = 0;  // newer only
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_EQ(outcome.end, RunEnd::Completed);
    EXPECT_EQ(outcome.deleted, 0u) << testing::PrintToString(f.Lines());
    EXPECT_EQ(outcome.fehler, 2u);  // the second of each pair, every time
    EXPECT_TRUE(outcome.skippedDeletions.empty());
    EXPECT_EQ(t.List(),
              (std::vector<std::string>{"src/", "src/NOTES.txt", "src/Notes.txt", "src/Sub/",
                                        "src/Sub/x.txt", "src/sub/", "src/sub/x.txt"}));
    EXPECT_EQ(test::ListedNames(stick.Root()).size(), 2u);
  }
}

// A file renamed in case only and then changed, on the stick or on the Linux side: its
// copy is written onto the old copy, which takes the new spelling (a folder keeps the
// destination's spelling); nothing of the old spelling stays, nothing is deleted, and
// the next run copies nothing.
TEST(CaseRule, ACaseOnlyRenameIsFollowed) {
  const struct {
    const char* what;
    bool sourceOnStick;
    bool moving;
  } cases[] = {{"from a stick", true, false},
               {"onto a stick", false, false},
               {"moving onto a stick", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ExfatMount stick;
    if (!stick.Ready()) GTEST_SKIP() << stick.Why();
    TempTree t;
    const std::string linux = t.Path("linux") + "/";
    const std::string src = c.sourceOnStick ? stick.Root() : linux;
    const std::string dst = c.sourceOnStick ? linux : stick.Root();
    ASSERT_TRUE(test::WriteFileAt(dst + "Docs/A.TXT", "old", kOld));
    ASSERT_TRUE(test::WriteFileAt(dst + "Docs/Same.txt", "same", kOld));
    ASSERT_TRUE(test::WriteFileAt(src + "docs/a.txt", "new", kNew));
    ASSERT_TRUE(test::WriteFileAt(src + "docs/Same.txt", "same", kOld));
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      test::EngineFixture f;
      NewerOnlyWithDestinationDeletion(f, src, dst);
      f.settings.Delziel = !c.moving;
      f.main.Deletecheck = c.moving;
      f.settings.Archvbit = false;
      f.main.Archivbit = false;
      const RunOutcome outcome = Kopierenbutclick(f.ctx);
      EXPECT_TRUE(outcome.Clean()) << testing::PrintToString(f.Lines());
      EXPECT_EQ(outcome.deleted, 0u);
      EXPECT_EQ(outcome.copied, run == 1 ? 1u : 0u);
      EXPECT_EQ(test::ListedNames(dst), (std::vector<std::string>{"Docs"}));
      EXPECT_EQ(test::ListedNames(dst + "Docs"), (std::vector<std::string>{"Same.txt", "a.txt"}));
      EXPECT_EQ(test::ReadFileAt(dst + "Docs/a.txt"), "new");
      if (run == 1) {
        EXPECT_TRUE(f.Logged("Kopiert wird " + src + "docs/a.txt auf " + dst + "Docs/a.txt") ||
                    f.Logged("Bewegt wird " + src + "docs/a.txt auf " + dst + "Docs/a.txt"))
            << testing::PrintToString(f.Lines());
      }
      if (c.moving) break;
    }
    EXPECT_EQ(test::ReadFileAt(src + "docs/a.txt"), c.moving ? "<missing>" : "new");
  }
}

}  // namespace
}  // namespace zw
