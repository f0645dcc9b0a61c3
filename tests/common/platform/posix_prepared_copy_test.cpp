#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/copy_preparation.h"
#include "common/platform/platform_test_util.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/rooted_file_system.h"
#include "common/platform/testing/posix_call_refusals.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::GetXattr;
using test::Lstat;
using test::TempTree;

// A copy prepared ahead becomes visible only at its commit, and the commit acts as
// CopyFile would at that moment.
TEST(PosixPreparedCopy, NothingIsVisibleUntilTheCommitAndADroppedCopyLeavesNoTrace) {
  TempTree tree;
  const bool xattrs = test::UserXattrsWork(tree.Root());
  const std::string source = tree.Write("src/a.txt", "content", 1700000000, 77);
  ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
  if (xattrs) test::SetXattr(source, kDosAttribXattr, "0x24");
  tree.MakeFolder("dst");

  // Into the folder, and into one that the run creates only later.
  for (const char* rel : {"dst/a.txt", "dst/new/deeper/a.txt"}) {
    PrepareResult result = RealFileSystem().Preparation()->Prepare(source, tree.Path(rel));
    ASSERT_FALSE(result.error) << rel;
    ASSERT_TRUE(result.prepared) << rel;
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"dst/", "src/", "src/a.txt"})) << rel;
    ASSERT_FALSE(
        RealFileSystem().CreateFolders(tree.Path(rel).substr(0, tree.Path(rel).rfind('/'))));
    ASSERT_FALSE(
        RealFileSystem().Preparation()->Commit(std::move(result.prepared), source, tree.Path(rel)))
        << rel;
    EXPECT_EQ(tree.Read(rel), "content");
    EXPECT_EQ(Lstat(tree.Path(rel)).st_mtim.tv_nsec, 77);
    EXPECT_EQ(Lstat(tree.Path(rel)).st_mode & 07777, 0640u);
    if (xattrs) {
      EXPECT_EQ(GetXattr(tree.Path(rel), kDosAttribXattr), "0x24");
    }
    ASSERT_FALSE(RealFileSystem().DeleteFile(tree.Path(rel)));
  }

  {
    PrepareResult dropped = RealFileSystem().Preparation()->Prepare(source, tree.Path("dst/b.txt"));
  }
  EXPECT_EQ(tree.List(),
            (std::vector<std::string>{"dst/", "dst/new/", "dst/new/deeper/", "src/", "src/a.txt"}));
}

TEST(PosixPreparedCopy, TheCommitSeesChangesSinceThePreparation) {
  TempTree tree;
  const bool xattrs = test::UserXattrsWork(tree.Root());
  struct Case {
    const char* what;
    std::function<void(const std::string& source, const std::string& target)> change;
    std::string expectedContent;
    bool fails;
  } const cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, "v1", false},
      {"source rewritten",
       [&](const std::string&, const std::string&) { tree.Write("src/f", "v2-longer"); },
       "v2-longer", false},
      {"source mode changed",
       [](const std::string& s, const std::string&) { ::chmod(s.c_str(), 0600); }, "v1", false},
      {"target turned read-only",
       [&](const std::string&, const std::string&) { tree.SetReadOnly("dst/f", true); }, "old",
       true},
      {"target removed", [](const std::string&, const std::string& t) { ::unlink(t.c_str()); },
       "v1", false},
  };
  for (const Case& c : cases) {
    const std::string source = tree.Write("src/f", "v1", 1700000000, 1);
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const std::string target = tree.Write("dst/f", "old");
    tree.SetReadOnly("dst/f", false);
    PrepareResult result = RealFileSystem().Preparation()->Prepare(source, target);
    ASSERT_TRUE(result.prepared) << c.what;
    c.change(source, target);
    const std::error_code ec =
        RealFileSystem().Preparation()->Commit(std::move(result.prepared), source, target);
    EXPECT_EQ(static_cast<bool>(ec), c.fails) << c.what << ": " << ec.message();
    EXPECT_EQ(tree.Read("dst/f"), c.expectedContent) << c.what;
    if (!c.fails) {
      EXPECT_EQ(Lstat(target).st_mode & 07777, Lstat(source).st_mode & 07777) << c.what;
    }
  }
  if (xattrs) {
    // An xattr written to the source after the preparation (an archive reset of an
    // earlier occurrence of the same file) reaches the target, as in a plain copy.
    const std::string source = tree.Write("src/g", "g");
    PrepareResult result = RealFileSystem().Preparation()->Prepare(source, tree.Path("dst/g"));
    ASSERT_FALSE(RealFileSystem().WriteAttributes(source, 0));
    ASSERT_FALSE(RealFileSystem().Preparation()->Commit(std::move(result.prepared), source,
                                                        tree.Path("dst/g")));
    EXPECT_EQ(GetXattr(tree.Path("dst/g"), kDosAttribXattr), "0x0");
  }
}

// A target prepared as new is linked in at the commit; whatever took its name
// meanwhile is treated as an existing target is.
TEST(PosixPreparedCopy, ANameTakenBetweenPreparationAndCommitIsCheckedAsAnyTarget) {
  TempTree tree;
  struct Case {
    const char* what;
    std::function<void()> take;
    const char* expected;  // what the target then reads, nullptr for a folder
    bool fails;
  } const cases[] = {
      {"still free", [] {}, "v1", false},
      {"a file appeared", [&] { tree.Write("dst/f", "other"); }, "v1", false},
      {"a read-only file appeared",
       [&] {
         tree.Write("dst/f", "other");
         tree.SetReadOnly("dst/f", true);
       },
       "other", true},
      {"a folder appeared", [&] { tree.MakeFolder("dst/f"); }, nullptr, true},
  };
  for (const Case& c : cases) {
    const std::string source = tree.Write("src/f", "v1");
    tree.MakeFolder("dst");
    const std::string target = tree.Path("dst/f");
    PrepareResult result = RealFileSystem().Preparation()->Prepare(source, target);
    ASSERT_TRUE(result.prepared) << c.what;
    c.take();
    const std::error_code ec =
        RealFileSystem().Preparation()->Commit(std::move(result.prepared), source, target);
    EXPECT_EQ(static_cast<bool>(ec), c.fails) << c.what << ": " << ec.message();
    if (c.expected) {
      EXPECT_EQ(tree.Read("dst/f"), c.expected) << c.what;
    } else {
      EXPECT_TRUE(S_ISDIR(Lstat(target).st_mode)) << c.what;
    }
    EXPECT_EQ(tree.List().size(), 4u) << c.what;  // src/, src/f, dst/, dst/f: no temporary left
    if (!c.expected) {
      ASSERT_EQ(::rmdir(target.c_str()), 0);
    } else {
      tree.SetReadOnly("dst/f", false);
      ASSERT_EQ(::unlink(target.c_str()), 0);
    }
  }
}

// Copies are made with the source's mode where it allows, to spare a chmod; a umask
// that narrows it, or a mode that would stop the xattr writes, still ends as the
// source's mode, whichever way the copy is made.
TEST(PosixPreparedCopy, TheCopyHasTheSourcesModeWhateverTheUmask) {
  TempTree tree;
  const bool xattrs = test::UserXattrsWork(tree.Root());
  tree.MakeFolder("dst");
  const mode_t oldMask = ::umask(077);
  for (const mode_t mode : {0644u, 0664u, 0600u, 0444u, 0751u, 01755u}) {
    SCOPED_TRACE(mode);
    const std::string source = tree.Write("src/f", "content");
    // The attribute first: only root may set it on a read-only file.
    if (xattrs) test::SetXattr(source, kDosAttribXattr, "0x21");
    ASSERT_EQ(::chmod(source.c_str(), mode), 0);
    const std::string copied = tree.Path("dst/copied");
    const std::string prepared = tree.Path("dst/prepared");
    ASSERT_FALSE(RealFileSystem().CopyFile(source, copied));
    PrepareResult result = RealFileSystem().Preparation()->Prepare(source, prepared);
    ASSERT_TRUE(result.prepared);
    ASSERT_FALSE(
        RealFileSystem().Preparation()->Commit(std::move(result.prepared), source, prepared));
    for (const std::string& target : {copied, prepared}) {
      EXPECT_EQ(Lstat(target).st_mode & 07777, mode) << target;
      if (xattrs) {
        EXPECT_EQ(GetXattr(target, kDosAttribXattr), "0x21") << target;
      }
      ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
      ASSERT_EQ(::unlink(target.c_str()), 0);
    }
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
  }
  ::umask(oldMask);
}

// A scope keeps the folders of one preparation open for the next: a source folder
// replaced meanwhile by a link to elsewhere is never read through, and one removed
// and made anew is opened anew.
TEST(PosixPreparedCopy, AScopeNeverReadsThroughALinkPutInAKeptFoldersPlace) {
  TempTree tree;
  tree.Write("src/sub/a", "a");
  tree.Write("src/sub/b", "inside");
  tree.Write("outside/b", "outside");
  tree.MakeFolder("dst");
  const AnchorResult anchors = RealFileSystem().AnchorRoots(tree.Path("src"), tree.Path("dst"));
  ASSERT_FALSE(anchors.error);
  RootedFileSystem fs(RealFileSystem());
  const auto held = fs.Hold(anchors.roots.get());
  const std::unique_ptr<PreparationScope> scope = fs.Preparation()->NewScope();
  ASSERT_TRUE(scope);
  auto prepareAndCommit = [&](const std::string& name) {
    const std::string source = tree.Path("src/sub/" + name);
    const std::string target = tree.Path("dst/" + name);
    PrepareResult result = fs.Preparation()->Prepare(source, target, scope.get());
    return fs.Preparation()->Commit(std::move(result.prepared), source, target);
  };
  ASSERT_FALSE(prepareAndCommit("a"));

  // Renamed aside, a link in its place.
  ASSERT_EQ(::rename(tree.Path("src/sub").c_str(), tree.Path("src/sub.away").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Path("outside").c_str(), tree.Path("src/sub").c_str()), 0);
  (void)prepareAndCommit("b");
  if (tree.Exists("dst/b")) {
    EXPECT_NE(tree.Read("dst/b"), "outside");
  }

  // Removed and made anew.
  ASSERT_EQ(::unlink(tree.Path("src/sub").c_str()), 0);
  tree.Write("src/sub/c", "new folder");
  ASSERT_FALSE(prepareAndCommit("c"));
  EXPECT_EQ(tree.Read("dst/c"), "new folder");
}

TEST(PosixPreparedCopy, LinksAndMissingSourcesAreLeftToTheCommit) {
  TempTree tree;
  tree.Write("target.txt");
  ASSERT_EQ(::symlink("target.txt", tree.Path("link").c_str()), 0);
  PrepareResult link =
      RealFileSystem().Preparation()->Prepare(tree.Path("link"), tree.Path("copy"));
  EXPECT_FALSE(link.error);
  EXPECT_FALSE(link.prepared);
  ASSERT_FALSE(RealFileSystem().Preparation()->Commit(std::move(link.prepared), tree.Path("link"),
                                                      tree.Path("copy")));
  EXPECT_TRUE(S_ISLNK(Lstat(tree.Path("copy")).st_mode));

  PrepareResult missing =
      RealFileSystem().Preparation()->Prepare(tree.Path("missing"), tree.Path("copy2"));
  EXPECT_EQ(missing.error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(
      RealFileSystem().Preparation()->Commit(nullptr, tree.Path("missing"), tree.Path("copy2")),
      std::errc::no_such_file_or_directory);
}

// A handle that another preparation made is none of this one's, whatever its type:
// nothing is published, current or withdrawn by it, and the commit copies afresh.
TEST(PosixPreparedCopy, AHandleOfAnotherPreparationCountsAsNothingPrepared) {
  TempTree tree;
  const std::string source = tree.Write("src/a.txt", "content");
  tree.MakeFolder("dst");
  CopyPreparation& preparation = *RealFileSystem().Preparation();
  PosixFileSystem other;
  struct Foreign : PreparedCopy {
    using PreparedCopy::PreparedCopy;
  };
  PrepareResult prepared = other.Preparation()->Prepare(source, tree.Path("dst/unused"));
  ASSERT_TRUE(prepared.prepared);
  std::unique_ptr<PreparedCopy> handles[] = {std::move(prepared.prepared),
                                             std::make_unique<Foreign>(*other.Preparation())};
  for (std::unique_ptr<PreparedCopy>& handle : handles) {
    const std::string target = tree.Path("dst/a.txt");
    bool published = true;
    EXPECT_FALSE(preparation.Publish(*handle, source, target, published));
    EXPECT_FALSE(published);
    EXPECT_FALSE(preparation.IsCurrent(*handle));
    EXPECT_FALSE(preparation.Withdraw(*handle, target));
    EXPECT_FALSE(tree.Exists("dst/a.txt"));
    ASSERT_FALSE(preparation.Commit(std::move(handle), source, target));
    EXPECT_EQ(tree.Read("dst/a.txt"), "content");
    ASSERT_FALSE(RealFileSystem().DeleteFile(target));
  }
}

// Published ahead, a copy appears only under a new name, and counts as current only
// while its source is as it was copied; taking it back removes only that copy. The same holds where
// the kernel refuses linkat with AT_EMPTY_PATH and setxattrat (the archive reset written with it),
// and the ways through /proc run instead.
TEST(PosixPreparedCopy, PublishedAheadOnlyAsANewFileAndTakenBackOnlyWhileItIsThatCopy) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "through /proc" : "by handle");
    TempTree tree;
    const bool xattrs = test::UserXattrsWork(tree.Root());
    const std::string source = tree.Write("src/a.txt", "content", 1700000000);
    tree.Write("dst/taken.txt", "old");
    tree.MakeFolder("dst");
    posix::RefuseEmptyPathLink(refused);
    posix::RefuseSetxattrat(refused);
    PosixFileSystem& fs = static_cast<PosixFileSystem&>(RealFileSystem());

    const std::string target = tree.Path("dst/a.txt");
    PrepareResult fresh = fs.Preparation()->Prepare(source, target);
    ASSERT_TRUE(fresh.prepared);
    bool published = false;
    ASSERT_FALSE(fs.Preparation()->Publish(*fresh.prepared, source, target, published));
    EXPECT_TRUE(published);
    EXPECT_EQ(tree.Read("dst/a.txt"), "content");
    EXPECT_TRUE(fs.Preparation()->IsCurrent(*fresh.prepared));
    if (xattrs) {
      // The archive reset written with it leaves the copy current.
      std::uint32_t bits = 0;
      ASSERT_FALSE(
          fs.Preparation()->WriteSourceAttributes(*fresh.prepared, source, kSystem | kHidden));
      ASSERT_FALSE(fs.ReadAttributes(source, bits));
      EXPECT_EQ(bits, std::uint32_t{kSystem | kHidden});
      EXPECT_TRUE(fs.Preparation()->IsCurrent(*fresh.prepared));
    }
    ASSERT_FALSE(fs.Preparation()->Withdraw(*fresh.prepared, target));
    EXPECT_FALSE(tree.Exists("dst/a.txt"));

    // A name that exists, a folder that does not: nothing is published, and the copy
    // stays prepared for the commit (or the folder).
    PrepareResult onTaken = fs.Preparation()->Prepare(source, tree.Path("dst/taken.txt"));
    ASSERT_TRUE(onTaken.prepared);
    EXPECT_FALSE(fs.Preparation()->Publish(*onTaken.prepared, source, tree.Path("dst/taken.txt"),
                                           published));
    EXPECT_FALSE(published);
    EXPECT_EQ(tree.Read("dst/taken.txt"), "old");
    PrepareResult intoMissing = fs.Preparation()->Prepare(source, tree.Path("dst/new/a.txt"));
    ASSERT_TRUE(intoMissing.prepared);
    EXPECT_EQ(fs.Preparation()->Publish(*intoMissing.prepared, source, tree.Path("dst/new/a.txt"),
                                        published),
              std::errc::no_such_file_or_directory);
    EXPECT_FALSE(published);
    // Someone else's file under the name meanwhile stays.
    PrepareResult replaced = fs.Preparation()->Prepare(source, target);
    ASSERT_TRUE(replaced.prepared);
    ASSERT_FALSE(fs.Preparation()->Publish(*replaced.prepared, source, target, published));
    ASSERT_TRUE(published);
    tree.Write("src/a.txt", "changed again", 1700000000);
    EXPECT_FALSE(fs.Preparation()->IsCurrent(*replaced.prepared));
    ASSERT_EQ(::unlink(target.c_str()), 0);
    tree.Write("dst/a.txt", "theirs");
    EXPECT_FALSE(fs.Preparation()->Withdraw(*replaced.prepared, target));
    EXPECT_EQ(tree.Read("dst/a.txt"), "theirs");

    posix::RefuseEmptyPathLink(false);
    posix::RefuseSetxattrat(false);
  }
}

}  // namespace
}  // namespace zw::platform

namespace zw::platform {
namespace {

// The archive reset after a copy marks the version the copy read: a source written
// in between keeps its bit set, whichever way the copy went (at once, committed, or
// published ahead).
TEST(PosixPreparedCopy, TheArchiveResetMarksTheVersionCopiedNotTheOneThereAtTheReset) {
  using Copy = std::function<std::error_code(PosixFileSystem&, const std::string& source,
                                             const std::string& target, CopiedVersion& copied,
                                             std::unique_ptr<PreparedCopy>& held)>;
  const std::pair<const char*, Copy> ways[] = {
      {"copied at once",
       [](PosixFileSystem& fs, const std::string& s, const std::string& t, CopiedVersion& v,
          std::unique_ptr<PreparedCopy>&) {
         return fs.CopyFileWithVersion(s, t, IfReadOnly::Refuse, v);
       }},
      {"committed",
       [](PosixFileSystem& fs, const std::string& s, const std::string& t, CopiedVersion& v,
          std::unique_ptr<PreparedCopy>&) {
         PrepareResult r = fs.Preparation()->Prepare(s, t);
         EXPECT_TRUE(r.prepared);
         return fs.Preparation()->CommitWithVersion(std::move(r.prepared), s, t, IfReadOnly::Refuse,
                                                    v);
       }},
      {"published ahead",
       [](PosixFileSystem& fs, const std::string& s, const std::string& t, CopiedVersion&,
          std::unique_ptr<PreparedCopy>& held) {
         PrepareResult r = fs.Preparation()->Prepare(s, t);
         if (!r.prepared) return std::make_error_code(std::errc::not_supported);
         bool published = false;
         if (std::error_code ec = fs.Preparation()->Publish(*r.prepared, s, t, published))
           return ec;
         EXPECT_TRUE(published);
         held = std::move(r.prepared);
         return std::error_code();
       }},
  };
  PosixFileSystem fs;
  for (const auto& [what, copy] : ways) {
    for (const bool changed : {false, true}) {
      SCOPED_TRACE(testing::Message() << what << (changed ? ", changed" : ", unchanged"));
      TempTree tree;
      ZW_SKIP_WITHOUT_XATTRS(tree);
      const std::string source = tree.Write("src/a.txt", "version 1", 1700000000);
      tree.MakeFolder("dst");
      CopiedVersion copied;
      std::unique_ptr<PreparedCopy> held;
      ASSERT_FALSE(copy(fs, source, tree.Path("dst/a.txt"), copied, held));
      EXPECT_EQ(tree.Read("dst/a.txt"), "version 1");
      if (changed) tree.Write("src/a.txt", "version 2", 1700000001);
      const std::error_code reset =
          held ? fs.Preparation()->WriteSourceAttributes(*held, source, kSystem)
               : fs.WriteCopiedSourceAttributes(source, kSystem, copied);
      ASSERT_FALSE(reset);
      std::uint32_t bits = 0;
      ASSERT_FALSE(fs.ReadAttributes(source, bits));
      EXPECT_EQ(bits, changed ? kSystem | kArchive : std::uint32_t{kSystem});
    }
  }
}

}  // namespace
}  // namespace zw::platform
