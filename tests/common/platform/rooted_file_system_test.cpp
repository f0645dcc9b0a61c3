// The roots of a run belong to the view that holds them: a call made anywhere else in
// the process, at the same time or not, resolves its path as the path says.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "common/platform/rooted_file_system.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::TempTree;

// src/link leads to "outside"; a read through it fails beneath the roots of src.
TEST(RootedFileSystem, OnlyCallsThroughTheViewResolveBeneathItsRoots) {
  TempTree t;
  t.MakeFolder("src");
  t.MakeFolder("dst");
  t.MakeFolder("other");
  t.MakeFolder("other-dst");
  t.Write("outside/a.txt", "outside");
  ASSERT_EQ(::symlink(t.Path("outside").c_str(), t.Path("src/link").c_str()), 0);
  const AnchorResult mine = RealFileSystem().AnchorRoots(t.Path("src"), t.Path("dst"));
  const AnchorResult theirs = RealFileSystem().AnchorRoots(t.Path("other"), t.Path("other-dst"));
  ASSERT_FALSE(mine.error);
  ASSERT_FALSE(theirs.error);
  RootedFileSystem rooted(RealFileSystem());
  const auto heldMine = rooted.Hold(mine.roots.get());
  RootedFileSystem otherRun(RealFileSystem());
  const auto heldTheirs = otherRun.Hold(theirs.roots.get());
  RootedFileSystem overRooted(static_cast<FileSystem&>(rooted));  // no roots of its own
  RootedFileSystem plain(RealFileSystem());
  RootedFileSystem rootedOverPlain(static_cast<FileSystem&>(plain));
  const auto heldOverPlain = rootedOverPlain.Hold(mine.roots.get());

  const std::string throughLink = t.Path("src/link/a.txt");
  const auto reads = [&](FileSystem& fs) {
    std::uint32_t attributes = 0;
    return !fs.ReadAttributes(throughLink, attributes);
  };
  struct Case {
    const char* what;
    FileSystem& fs;
    bool follows;
  };
  const Case cases[] = {
      {"the view", rooted, false},
      {"the view of another run", otherRun, true},
      {"the file system itself", RealFileSystem(), true},
      {"a view without roots over the view", overRooted, false},
      {"the view over one without roots", rootedOverPlain, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reads(c.fs), c.follows);
  }

  // While a call of the view is in progress, another thread's calls are its own.
  bool otherThreadFollows = false;
  int visits = 0;
  ASSERT_FALSE(rooted.ForEachEntry(t.Path("src"), DosBits::Skip, [&](const DirEntry&) {
    ++visits;
    std::thread([&] { otherThreadFollows = reads(RealFileSystem()); }).join();
  }));
  EXPECT_EQ(visits, 1);
  EXPECT_TRUE(otherThreadFollows);
}

}  // namespace
}  // namespace zw::platform
