// Whole runs beneath their anchored roots: trees far deeper than the path limit are
// scanned, copied, moved and deleted; a destination held by another run is refused;
// chosen folders that are links are followed once, at the start.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "run_fixture.h"
#include "support/deep_chain.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw {
namespace {

using test::MakeChain;
using test::ReadChainFile;
using test::TempTree;

// Names of 200 bytes, 31 levels: the deepest file lies 6,200 bytes down.
const std::string kName(200, 'n');
constexpr int kDepth = 31;

struct AnchoredFixture : test::RunFixture {
  AnchoredFixture() {
    settings.Archvbit = false;
    main.Archivbit = false;
  }
  ~AnchoredFixture() {
    test::RemoveTreeDeep(t.Path("src"));
    test::RemoveTreeDeep(t.Path("dst"));
  }
};

TEST(AnchoredRuns, ATreeDeeperThanThePathLimitIsCopiedMovedAndDeleted) {
  AnchoredFixture f;
  MakeChain(f.t.Path("src"), kName, kDepth, {0, 15, kDepth});
  Kopierenbutclick(f.ctx);
  EXPECT_TRUE(f.state.SourceScanComplete);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.ctx.Copied, 3u);
  for (int level : {0, 15, kDepth})
    EXPECT_EQ(ReadChainFile(f.t.Path("dst"), kName, level), "level " + std::to_string(level))
        << level;

  // The source now lacks the deepest file: the destination's copy is an orphan.
  test::RemoveTreeDeep(f.t.Path("src"));
  f.t.MakeFolder("src");
  MakeChain(f.t.Path("src"), kName, kDepth, {0, 15});
  f.settings.Delziel = true;
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.ctx.Deleted, 1u);
  EXPECT_EQ(ReadChainFile(f.t.Path("dst"), kName, kDepth), "");
  EXPECT_EQ(ReadChainFile(f.t.Path("dst"), kName, 15), "level 15");

  // A moving run takes the deep source files away once copied.
  f.settings.Delziel = false;
  f.main.Deletecheck = true;
  test::RemoveTreeDeep(f.t.Path("dst"));
  f.t.MakeFolder("dst");
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(ReadChainFile(f.t.Path("src"), kName, 15), "");
  EXPECT_EQ(ReadChainFile(f.t.Path("dst"), kName, 15), "level 15");
}

// Another run (here the test's own anchors) holds the destination, also under the
// name of a link to it: the run is refused before anything is derived or cleared.
TEST(AnchoredRuns, ARunIsRefusedWhileAnotherHoldsItsDestination) {
  AnchoredFixture f;
  f.t.Write("src/a.txt", "a");
  f.t.Write("dst/Backup1/old.txt", "an older generation, not to be cleared");
  f.settings.Anzahlbackups = 2;
  f.settings.Laufendenummer = 1;
  ASSERT_EQ(::symlink(f.t.Path("dst").c_str(), f.t.Path("dst-link").c_str()), 0);
  platform::AnchorResult other =
      platform::RealFileSystem().AnchorRoots(f.t.Path("elsewhere"), f.t.Path("dst"));
  ASSERT_FALSE(other.error);
  for (const char* dest : {"dst", "dst-link"}) {
    SCOPED_TRACE(dest);
    f.host.selected[1] = f.t.Path(dest);
    f.host.errors.clear();
    Kopierenbutclick(f.ctx);
    EXPECT_EQ(f.host.errors,
              std::vector<std::string>{"Zielverzeichnis wird von einem anderen Lauf benutzt !"});
    EXPECT_TRUE(f.t.Exists("dst/Backup1/old.txt"));
    EXPECT_FALSE(f.t.Exists("dst/Backup1/a.txt"));
    EXPECT_FALSE(f.state.Running);
  }
  other.roots.reset();
  f.host.errors.clear();
  Kopierenbutclick(f.ctx);
  EXPECT_TRUE(f.host.errors.empty());
  EXPECT_EQ(f.t.Read("dst/Backup1/a.txt"), "a");
}

// A destination that does not exist yet: the run holds its nearest existing
// ancestor's lock, then, about to copy, makes the folder and moves the lock onto it.
// Another run is refused at every moment, also one that finds the folder made.
TEST(AnchoredRuns, ADestinationTheRunCreatesIsHeldFromTheStart) {
  AnchoredFixture f;
  for (int i = 0; i < 25; ++i) f.t.Write("src/f" + std::to_string(i) + ".txt", "x");
  f.host.selected[1] = f.t.Path("dst/new/deeper");
  const auto anotherRunIsRefused = [&](const std::string& dest) {
    const platform::AnchorResult other =
        platform::RealFileSystem().AnchorRoots(f.t.Path("elsewhere"), f.t.Path(dest));
    return other.error == std::errc::resource_unavailable_try_again;
  };
  int checks = 0;
  f.host.onProcessEvents = [&] {
    EXPECT_TRUE(anotherRunIsRefused("dst/new/deeper")) << f.ctx.Copied;
    // Once the folder is made and locked, runs on folders beside it may go ahead.
    if (f.t.Exists("dst/new/deeper")) {
      EXPECT_FALSE(anotherRunIsRefused("dst/beside")) << f.ctx.Copied;
      ++checks;
    }
  };
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_TRUE(outcome.Clean()) << outcome.refusal;
  EXPECT_EQ(f.t.Read("dst/new/deeper/f24.txt"), "x");
  EXPECT_GT(checks, 0);

  // The other way round: a run that found the folder missing holds its ancestor;
  // made by that run, the folder is locked before the ancestor is let go.
  f.t.MakeFolder("dst2");
  platform::AnchorResult first =
      platform::RealFileSystem().AnchorRoots(f.t.Path("elsewhere"), f.t.Path("dst2/new"));
  ASSERT_FALSE(first.error);
  ASSERT_TRUE(first.roots);
  EXPECT_TRUE(anotherRunIsRefused("dst2/new"));
  ASSERT_FALSE(first.roots->HoldDestination());
  EXPECT_TRUE(f.t.Exists("dst2/new"));
  EXPECT_TRUE(anotherRunIsRefused("dst2/new"));
  EXPECT_FALSE(anotherRunIsRefused("dst2"));  // the ancestor is free again
  first.roots.reset();
  EXPECT_FALSE(anotherRunIsRefused("dst2/new"));
}

// A test run makes nothing: it keeps the ancestor's lock to the end.
TEST(AnchoredRuns, ATestRunCreatesNoDestination) {
  AnchoredFixture f;
  f.t.Write("src/a.txt", "x");
  f.host.selected[1] = f.t.Path("dst/new");
  Testbutclick(f.ctx);
  EXPECT_FALSE(f.t.Exists("dst/new"));
}

// The chosen folders may be links (a backup disk mounted under another name): they
// are followed, once; the trees below them are walked without following links.
TEST(AnchoredRuns, ChosenFoldersThatAreLinksAreFollowed) {
  AnchoredFixture f;
  f.t.Write("real-src/sub/a.txt", "a");
  f.t.MakeFolder("real-dst");
  ASSERT_EQ(::symlink(f.t.Path("real-src").c_str(), f.t.Path("src-link").c_str()), 0);
  ASSERT_EQ(::symlink(f.t.Path("real-dst").c_str(), f.t.Path("dst-link").c_str()), 0);
  f.host.selected[0] = f.t.Path("src-link");
  f.host.selected[1] = f.t.Path("dst-link");
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.t.Read("real-dst/sub/a.txt"), "a");
}

// A temporary file of a copy left behind by a killed run is no file of the
// destination: a real run removes it, a test run leaves it, neither lists it, and a
// user's file that only begins like one stays a file of the tree.
TEST(AnchoredRuns, TemporaryFilesLeftByAKilledRunAreRemoved) {
  const std::string leftover = "sub/.zwilling-tmp-0123456789abcdef";
  const std::string lookalike = "sub/.zwilling-tmp-notes";
  for (const bool realRun : {false, true}) {
    SCOPED_TRACE(realRun ? "real run" : "test run");
    AnchoredFixture f;
    f.t.Write("src/sub/a.txt", "a");
    f.t.Write("dst/" + leftover, "half of an old copy");
    f.t.Write("dst/" + lookalike, "notes");
    f.settings.Hidden = true;
    if (realRun) {
      Kopierenbutclick(f.ctx);
    } else {
      Testbutclick(f.ctx);
    }
    EXPECT_EQ(f.t.Exists("dst/" + leftover), !realRun);
    EXPECT_EQ(f.t.Read("dst/" + lookalike), "notes");
    EXPECT_LT(f.state.DestFiles.Find(leftover), 0);
    EXPECT_GE(f.state.DestFiles.Find(lookalike), 0);
  }
}

}  // namespace
}  // namespace zw
