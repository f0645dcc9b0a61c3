// Root anchors of the POSIX file system: beneath an anchored folder no operation
// follows a link on the way, paths have no length limit, a NUL never cuts a path
// short, and the destination's lock admits one run at a time. Each resolution case
// runs with openat2 and with the component walk that stands in for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/platform/copy_preparation.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/rooted_file_system.h"
#include "common/platform/testing/posix_call_refusals.h"
#include "platform_test_util.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw::platform {
namespace {

using test::TempTree;

class AnchoredPaths : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { posix::RefuseOpenat2(GetParam()); }
  void TearDown() override { posix::RefuseOpenat2(false); }
};

// src/link and dst/link lead to "outside", which holds files of the names used.
// Anchored, every operation through them fails and outside stays as it was; not
// anchored, the same call goes through the link (the behaviour outside a run).
TEST_P(AnchoredPaths, NoOperationFollowsALinkOnTheWay) {
  struct Case {
    const char* what;
    std::function<bool(FileSystem& fs, const TempTree& t)> succeeds;
  };
  const Case cases[] = {
      {"enumeration",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.ForEachEntry(t.Path("src/link/"), DosBits::Read, [](const DirEntry&) {});
       }},
      {"attribute read",
       [](FileSystem& fs, const TempTree& t) {
         std::uint32_t a = 0;
         return !fs.ReadAttributes(t.Path("src/link/a.txt"), a);
       }},
      {"attribute write",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.WriteAttributes(t.Path("src/link/a.txt"), kReadOnly | kArchive);
       }},
      {"copy from",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.CopyFile(t.Path("src/link/a.txt"), t.Path("dst/a.txt"));
       }},
      {"copy onto",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.CopyFile(t.Path("src/a.txt"), t.Path("dst/link/a.txt"));
       }},
      {"prepared copy onto",
       [](FileSystem& fs, const TempTree& t) {
         PrepareResult prepared =
             fs.Preparation()->Prepare(t.Path("src/a.txt"), t.Path("dst/link/a.txt"));
         return !fs.Preparation()->Commit(std::move(prepared.prepared), t.Path("src/a.txt"),
                                          t.Path("dst/link/a.txt"));
       }},
      {"move from",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.MoveFile(t.Path("src/link/a.txt"), t.Path("dst/a.txt"));
       }},
      {"move onto",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.MoveFile(t.Path("src/b.txt"), t.Path("dst/link/b.txt"));
       }},
      {"deletion",
       [](FileSystem& fs, const TempTree& t) { return !fs.DeleteFile(t.Path("dst/link/a.txt")); }},
      {"folder removal",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.RemoveFolder(t.Path("dst/link/empty"));
       }},
      {"folder creation",
       [](FileSystem& fs, const TempTree& t) {
         return !fs.CreateFolders(t.Path("dst/link/new/deeper/"));
       }},
      {"folder query",
       [](FileSystem& fs, const TempTree& t) { return fs.FolderExists(t.Path("dst/link/empty")); }},
      {"file query",
       [](FileSystem& fs, const TempTree& t) { return fs.FileExists(t.Path("dst/link/a.txt")); }},
  };
  for (const bool anchored : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (anchored ? ", anchored" : ", not anchored"));
      TempTree t;
      t.Write("src/a.txt", "source a");
      t.Write("src/b.txt", "source b");
      t.MakeFolder("dst");
      t.Write("outside/a.txt", "outside");
      t.MakeFolder("outside/empty");
      for (const char* link : {"src/link", "dst/link"})
        ASSERT_EQ(::symlink(t.Path("outside").c_str(), t.Path(link).c_str()), 0);
      const test::TreeSnapshot before = test::SnapshotTree(t.Path("outside"));
      const AnchorResult anchors =
          anchored ? RealFileSystem().AnchorRoots(t.Path("src"), t.Path("dst")) : AnchorResult{};
      ASSERT_FALSE(anchors.error);
      RootedFileSystem fs(RealFileSystem());
      const auto held = fs.Hold(anchors.roots.get());

      const bool succeeded = c.succeeds(fs, t);
      EXPECT_EQ(succeeded, !anchored);
      if (anchored) {
        EXPECT_EQ(test::SnapshotTree(t.Path("outside")), before);
      }
    }
  }
}

// A chain of 30 folders with names of 200 bytes: 6,000 bytes of path and more, well
// beyond PATH_MAX, are made, written, listed, read and removed through the anchor.
TEST_P(AnchoredPaths, PathsLongerThanThePathLimitWorkBeneathAnAnchor) {
  TempTree t;
  t.MakeFolder("src");
  t.MakeFolder("dst");
  const AnchorResult anchors = RealFileSystem().AnchorRoots(t.Path("src"), t.Path("dst"));
  ASSERT_FALSE(anchors.error);
  std::string relative;
  for (int level = 0; level < 30; ++level)
    relative += std::string(200, static_cast<char>('a' + level % 26)) + "/";
  ASSERT_GT(relative.size(), 6000u);
  RootedFileSystem fs(RealFileSystem());
  const auto held = fs.Hold(anchors.roots.get());
  const std::string srcFolder = t.Path("src/") + relative;
  const std::string dstFolder = t.Path("dst/") + relative;

  ASSERT_FALSE(fs.CreateFolders(srcFolder));
  ASSERT_FALSE(fs.CreateFolders(dstFolder));
  EXPECT_TRUE(fs.FolderExists(dstFolder));
  // A file to copy: written at the deep level by a move from the shallow one.
  t.Write("src/f.txt", "deep content");
  ASSERT_FALSE(fs.MoveFile(t.Path("src/f.txt"), srcFolder + "f.txt"));
  ASSERT_FALSE(fs.CopyFile(srcFolder + "f.txt", dstFolder + "f.txt"));
  PrepareResult prepared = fs.Preparation()->Prepare(srcFolder + "f.txt", dstFolder + "g.txt");
  ASSERT_FALSE(fs.Preparation()->Commit(std::move(prepared.prepared), srcFolder + "f.txt",
                                        dstFolder + "g.txt"));
  EXPECT_FALSE(fs.WriteAttributes(dstFolder + "f.txt", kReadOnly));
  std::uint32_t attributes = 0;
  EXPECT_FALSE(fs.ReadAttributes(dstFolder + "f.txt", attributes));
  EXPECT_EQ(attributes & kReadOnly, std::uint32_t{kReadOnly});
  EXPECT_FALSE(fs.WriteAttributes(dstFolder + "f.txt", kArchive));
  std::vector<std::string> names;
  ASSERT_FALSE(fs.ForEachEntry(dstFolder, DosBits::Read,
                               [&](const DirEntry& e) { names.emplace_back(e.name); }));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "g.txt"}));
  EXPECT_TRUE(fs.FileExists(dstFolder + "g.txt"));
  EXPECT_FALSE(fs.DeleteFile(dstFolder + "f.txt"));
  EXPECT_FALSE(fs.DeleteFile(dstFolder + "g.txt"));
  EXPECT_FALSE(fs.RemoveFolder(dstFolder));
  EXPECT_FALSE(fs.FolderExists(dstFolder));
  test::RemoveTreeDeep(t.Path("src"));
  test::RemoveTreeDeep(t.Path("dst"));
}

INSTANTIATE_TEST_SUITE_P(Resolution, AnchoredPaths, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "ComponentWalk" : "Openat2";
                         });

// A NUL would cut the path short in the system call and name another file.
TEST(RootAnchors, APathHoldingNulNamesNothing) {
  TempTree t;
  t.Write("a", "must stay");
  const std::string cut = t.Path("a") + std::string("\0/b", 3);
  FileSystem& fs = RealFileSystem();
  EXPECT_TRUE(fs.DeleteFile(cut));
  EXPECT_TRUE(fs.WriteAttributes(cut, kReadOnly));
  EXPECT_FALSE(fs.FileExists(cut));
  EXPECT_TRUE(fs.AnchorRoots(cut, t.Path("dst")).error);
  EXPECT_EQ(t.Read("a"), "must stay");
}

// One run per destination: the lock follows the destination folder (a link to it or
// a missing folder below it is the same destination), and is free once the first
// run's anchors go.
TEST(RootAnchors, TheDestinationLockAdmitsOneRunAtATime) {
  TempTree t;
  t.MakeFolder("src");
  t.MakeFolder("other");
  t.MakeFolder("dst");
  ASSERT_EQ(::symlink(t.Path("dst").c_str(), t.Path("dst-link").c_str()), 0);
  FileSystem& fs = RealFileSystem();
  AnchorResult first = fs.AnchorRoots(t.Path("src"), t.Path("dst"));
  ASSERT_FALSE(first.error);
  ASSERT_TRUE(first.roots);
  for (const std::string& dest : {t.Path("dst"), t.Path("dst-link/"), t.Path("other")}) {
    SCOPED_TRACE(dest);
    const AnchorResult second = fs.AnchorRoots(t.Path("src"), dest);
    if (dest == t.Path("other")) {
      EXPECT_FALSE(second.error);
    } else {
      EXPECT_EQ(second.error, std::errc::resource_unavailable_try_again);
      EXPECT_FALSE(second.sourceFailed);
    }
  }
  first.roots.reset();
  EXPECT_FALSE(fs.AnchorRoots(t.Path("src"), t.Path("dst")).error);
  // A destination that does not exist yet is stood for by its nearest existing folder.
  AnchorResult missing = fs.AnchorRoots(t.Path("src"), t.Path("dst/new/deeper"));
  ASSERT_FALSE(missing.error);
  RootedFileSystem rooted(fs);
  const auto held = rooted.Hold(missing.roots.get());
  EXPECT_FALSE(rooted.CreateFolders(t.Path("dst/new/deeper/")));
  EXPECT_TRUE(t.Exists("dst/new/deeper"));
}

// Kernels before 6.13 (or a filter) refuse getxattrat: the DOS bits are then read
// through the folder's handle in /proc, never through a link of the entry's name,
// and beneath an anchor at any depth.
TEST(RootAnchors, DosBitsAreReadWithoutGetxattrat) {
  TempTree t;
  ZW_SKIP_WITHOUT_XATTRS(t);
  const std::string file = t.Write("src/f.txt");
  test::SetXattr(file, kDosAttribXattr, "0x24");
  const std::string target = t.Write("target.txt");
  test::SetXattr(target, kDosAttribXattr, "0x6");
  ASSERT_EQ(::symlink(target.c_str(), t.Path("src/link").c_str()), 0);
  posix::RefuseGetxattrat(true);
  std::uint32_t fileBits = 0;
  std::uint32_t linkBits = 0;
  const std::error_code listed = RealFileSystem().ForEachEntry(
      t.Path("src"), DosBits::Read,
      [&](const DirEntry& e) { (e.name == "f.txt" ? fileBits : linkBits) = e.attributes; });
  std::uint32_t read = 0;
  const std::error_code readError = RealFileSystem().ReadAttributes(file, read);
  posix::RefuseGetxattrat(false);
  ASSERT_FALSE(listed);
  ASSERT_FALSE(readError);
  EXPECT_EQ(fileBits, std::uint32_t{kSystem | kArchive});
  EXPECT_EQ(read, std::uint32_t{kSystem | kArchive});
  EXPECT_EQ(linkBits, std::uint32_t{kArchive});  // the link's own default, not its target's bits
}

}  // namespace
}  // namespace zw::platform
