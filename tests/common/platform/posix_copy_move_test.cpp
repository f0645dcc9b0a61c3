#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/platform/copy_preparation.h"
#include "common/platform/platform_test_util.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/testing/posix_copy_faults.h"
#include "support/outside_link.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::GetXattr;
using test::Lstat;
using test::TempTree;

PosixFileSystem& Fs() { return static_cast<PosixFileSystem&>(RealFileSystem()); }

// Names in folder that a copy left behind.
std::vector<std::string> TempLeftovers(const std::string& folder) {
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* d = ::readdir(dir))
      if (std::string_view(d->d_name).starts_with(kTempFilePrefix)) found.emplace_back(d->d_name);
    ::closedir(dir);
  }
  return found;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(42);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

void ExpectSameTime(const struct stat& a, const struct stat& b) {
  EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
  EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
}

TEST(PosixCopy, CarriesContentTimeModeAndExtendedAttributes) {
  TempTree tree;
  const bool xattrs = test::UserXattrsWork(tree.Root());
  struct Case {
    const char* name;
    std::size_t size;
    mode_t mode;
  } const cases[] = {{"empty", 0, 0644},
                     {"small", 7, 0640},
                     {"large", 3 * 1024 * 1024 + 17, 0600},
                     {"readonly", 100, 0444}};
  for (const Case& c : cases) {
    const std::string content = RandomBytes(c.size);
    const std::string source =
        tree.Write(std::string("src/") + c.name, content, 1700000000, 123456789);
    // The attributes first: only root may set them on a read-only file.
    if (xattrs) {
      test::SetXattr(source, kDosAttribXattr, "0x6");
      test::SetXattr(source, "user.comment", std::string(3000, 'c'));  // larger than a first read
    }
    ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
    const std::string target = tree.Path(std::string("dst/") + c.name);
    ASSERT_FALSE(RealFileSystem().CreateFolders(tree.Path("dst")));
    ASSERT_FALSE(RealFileSystem().CopyFile(source, target)) << c.name;

    EXPECT_EQ(tree.Read(std::string("dst/") + c.name), content) << c.name;
    ExpectSameTime(Lstat(target), Lstat(source));
    EXPECT_EQ(Lstat(target).st_mode & 07777, c.mode) << c.name;
    std::uint32_t sourceAttributes = 0, targetAttributes = 0;
    ASSERT_FALSE(RealFileSystem().ReadAttributes(source, sourceAttributes));
    ASSERT_FALSE(RealFileSystem().ReadAttributes(target, targetAttributes));
    EXPECT_EQ(targetAttributes, sourceAttributes) << c.name;
    if (xattrs) {
      EXPECT_TRUE(GetXattr(target, "user.comment") == std::string(3000, 'c')) << c.name;
      EXPECT_EQ(targetAttributes & (kHidden | kSystem), kHidden | kSystem);
    }
  }
  EXPECT_TRUE(TempLeftovers(tree.Path("dst")).empty());
}

// The copy carries the DOS bits, but it is another file: its archive bit reads set,
// the source's stays clear.
TEST(PosixCopy, ACopyOfAFileWithItsArchiveBitClearedReadsSet) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string source = tree.Write("a.txt", "content");
  ASSERT_FALSE(RealFileSystem().WriteAttributes(source, kSystem));
  ASSERT_FALSE(RealFileSystem().CopyFile(source, tree.Path("b.txt")));
  std::uint32_t attributes = 1;
  ASSERT_FALSE(RealFileSystem().ReadAttributes(tree.Path("b.txt"), attributes));
  EXPECT_EQ(attributes, kSystem | kArchive);
  ASSERT_FALSE(RealFileSystem().ReadAttributes(source, attributes));
  EXPECT_EQ(attributes, std::uint32_t{kSystem});
}

TEST(PosixCopy, ReplacesATargetByRenameAndUpdatesAHiddenOne) {
  TempTree tree;
  const std::string source = tree.Write("new", "new content");
  for (const char* name : {"plain.txt", ".hidden"}) {
    const std::string target = tree.Write(std::string("dst/") + name, "old");
    const ino_t before = Lstat(target).st_ino;
    ASSERT_FALSE(RealFileSystem().CopyFile(source, target)) << name;
    EXPECT_EQ(tree.Read(std::string("dst/") + name), "new content");
    // A new inode: the target was replaced in one step, never rewritten in place.
    EXPECT_NE(Lstat(target).st_ino, before);
  }
}

TEST(PosixCopy, RefusesAReadOnlyTargetEvenForRoot) {
  TempTree tree;
  const std::string source = tree.Write("new", "new");
  const std::string target = tree.Write("target", "old");
  tree.SetReadOnly("target", true);
  EXPECT_EQ(RealFileSystem().CopyFile(source, target), std::errc::permission_denied);
  EXPECT_EQ(RealFileSystem().MoveFile(source, target), std::errc::permission_denied);
  EXPECT_EQ(posix::MoveByCopy(source, target), std::errc::permission_denied);
  EXPECT_EQ(tree.Read("target"), "old");
  EXPECT_TRUE(tree.Exists("new"));
}

// Asked to, an operation takes a read-only target's name and leaves the file itself
// alone: its other name, outside the tree, keeps mode and content.
TEST(PosixCopy, ReplacesOrDeletesAReadOnlyTargetByItsNameOnlyWhenAsked) {
  constexpr IfReadOnly kProceed = IfReadOnly::Proceed;
  const struct {
    const char* what;
    std::function<std::error_code(const std::string&, const std::string&)> run;
    bool replaced;  // else deleted
  } cases[] = {
      {"copy", [&](auto& s, auto& t) { return Fs().CopyFile(s, t, kProceed); }, true},
      {"move", [&](auto& s, auto& t) { return Fs().MoveFile(s, t, kProceed); }, true},
      {"move by copy", [&](auto& s, auto& t) { return posix::MoveByCopy(s, t, nullptr, kProceed); },
       true},
      {"prepared copy",
       [&](auto& s, auto& t) {
         PrepareResult prepared = Fs().Preparation()->Prepare(s, t);
         EXPECT_TRUE(prepared.prepared);
         return Fs().Preparation()->Commit(std::move(prepared.prepared), s, t, kProceed);
       },
       true},
      {"delete", [&](auto&, auto& t) { return Fs().DeleteFile(t, kProceed); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::string source = tree.Write("src/f", "new");
    const std::string target = tree.Write("dst/f", "old");
    const test::OutsideLink snapshot(target);
    ASSERT_FALSE(c.run(source, target));
    if (c.replaced) {
      EXPECT_EQ(tree.Read("dst/f"), "new");
      EXPECT_NE(Lstat(target).st_mode & S_IWUSR, 0u);  // the source's mode
    } else {
      EXPECT_FALSE(tree.Exists("dst/f"));
    }
    EXPECT_TRUE(snapshot.Unchanged());
    EXPECT_TRUE(TempLeftovers(tree.Path("dst")).empty());
  }
}

TEST(PosixCopy, AFailedCopyLeavesTheOldTargetAndNoTemporaryFile) {
  TempTree tree;
  const std::string big = RandomBytes(1 << 20);
  const std::string source = tree.Write("src", big);
  const std::string target = tree.Write("dst/target", "old");
  std::fstream(tree.Path("growing"), std::ios::out) << "some";

  posix::CopyFaults diskFull;
  diskFull.byteBudget = 4096;
  posix::CopyFaults sourceWritten;
  sourceWritten.afterContent = [&] { std::ofstream(source, std::ios::app) << "more"; };
  struct Case {
    const char* what;
    std::string source;
    const posix::CopyFaults* faults;
    std::error_code expected;
  } const cases[] = {
      {"disk full midway", source, &diskFull, std::make_error_code(std::errc::no_space_on_device)},
      {"source written meanwhile", source, &sourceWritten, FileSystemError::SourceChanged},
      {"missing source", tree.Path("missing"), nullptr,
       std::make_error_code(std::errc::no_such_file_or_directory)},
      {"folder as source", tree.Path("dst"), nullptr,
       std::make_error_code(std::errc::is_a_directory)},
  };
  for (const Case& c : cases) {
    const std::error_code ec = c.faults ? posix::CopyFileWithFaults(c.source, target, *c.faults)
                                        : Fs().CopyFile(c.source, target);
    EXPECT_EQ(ec, c.expected) << c.what << ": " << ec.message();
    EXPECT_EQ(tree.Read("dst/target"), "old") << c.what;
    EXPECT_TRUE(TempLeftovers(tree.Path("dst")).empty()) << c.what;
  }
  // Into a folder that does not exist: nothing is created on the way.
  EXPECT_EQ(RealFileSystem().CopyFile(source, tree.Path("nofolder/target")),
            std::errc::no_such_file_or_directory);
  EXPECT_FALSE(tree.Exists("nofolder"));
}

TEST(PosixCopy, RefusesFifosInsteadOfBlockingOnThem) {
  TempTree tree;
  ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);
  EXPECT_EQ(RealFileSystem().CopyFile(tree.Path("pipe"), tree.Path("copy")),
            std::errc::operation_not_supported);
  EXPECT_FALSE(tree.Exists("copy"));
}

TEST(PosixCopy, CopiesALinkAsALinkWithItsOwnTime) {
  TempTree tree;
  tree.Write("outside/secret.txt", "secret");
  const std::string link = tree.Path("src/link");
  tree.MakeFolder("src");
  ASSERT_EQ(::symlink("../outside/secret.txt", link.c_str()), 0);
  const timespec times[2] = {{1500000000, 1}, {1500000000, 222}};
  ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  const std::string target = tree.Write("dst/link", "a regular file before");

  ASSERT_FALSE(RealFileSystem().CopyFile(link, target));
  ASSERT_TRUE(S_ISLNK(Lstat(target).st_mode));
  char pointsTo[256] = {};
  ASSERT_GT(::readlink(target.c_str(), pointsTo, sizeof pointsTo - 1), 0);
  EXPECT_STREQ(pointsTo, "../outside/secret.txt");
  ExpectSameTime(Lstat(target), Lstat(link));
  EXPECT_TRUE(TempLeftovers(tree.Path("dst")).empty());
}

// As root a copy keeps the owner and group, as cp -a does, and with them the set-id
// bits: the copy of another user's set-uid program never becomes root's.
TEST(PosixCopy, RootKeepsOwnerGroupAndSetIdBitsTogether) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the source another owner";
  TempTree tree;
  const std::string source = tree.Write("tool", "#!");
  ASSERT_EQ(::chown(source.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(source.c_str(), 06755), 0);
  ASSERT_FALSE(RealFileSystem().CopyFile(source, tree.Path("copy")));
  const struct stat copy = Lstat(tree.Path("copy"));
  EXPECT_EQ(copy.st_uid, 12345u);
  EXPECT_EQ(copy.st_gid, 23456u);
  EXPECT_EQ(copy.st_mode & 07777, 06755u);
}

TEST(PosixMove, RenamesWithinAFileSystem) {
  TempTree tree;
  const std::string source = tree.Write("a/file", "content", 1700000000, 42);
  tree.SetReadOnly("a/file", true);  // a read-only source moves like any other
  const ino_t inode = Lstat(source).st_ino;
  const std::string target = tree.Write("b/file", "old");
  ASSERT_FALSE(RealFileSystem().MoveFile(source, target));
  EXPECT_FALSE(tree.Exists("a/file"));
  EXPECT_EQ(tree.Read("b/file"), "content");
  EXPECT_EQ(Lstat(target).st_ino, inode);
  EXPECT_EQ(RealFileSystem().MoveFile(tree.Path("a/missing"), tree.Path("b/other")),
            std::errc::no_such_file_or_directory);
}

TEST(PosixMove, ByCopyDeletesTheSourceOnlyAfterACompleteUnchangedCopy) {
  TempTree tree;
  const std::string content = RandomBytes(100000);
  const std::string source = tree.Write("src/file", content, 1700000000, 7);
  const std::string target = tree.Write("dst/file", "old");

  posix::CopyFaults diskFull;
  diskFull.byteBudget = 1000;
  EXPECT_EQ(posix::MoveByCopy(source, target, &diskFull), std::errc::no_space_on_device);
  posix::CopyFaults sourceWritten;
  sourceWritten.afterContent = [&] { std::ofstream(source, std::ios::app) << "x"; };
  EXPECT_EQ(posix::MoveByCopy(source, target, &sourceWritten), FileSystemError::SourceChanged);
  EXPECT_EQ(tree.Read("dst/file"), "old");
  EXPECT_EQ(tree.Read("src/file"), content + "x");
  EXPECT_TRUE(TempLeftovers(tree.Path("dst")).empty());

  ASSERT_FALSE(posix::MoveByCopy(source, target));
  EXPECT_FALSE(tree.Exists("src/file"));
  EXPECT_EQ(tree.Read("dst/file"), content + "x");
}

// A deferred move leaves the source for RemoveMovedSource, which removes it only
// while the copy is still in place and the source is the file that was copied.
TEST(PosixMove, DeferredRemovalTakesOnlyTheSourceOfACopyStillInPlace) {
  struct Case {
    const char* what;
    bool link;
    std::function<void(TempTree&)> meanwhile;
    std::error_code removal;
  } const cases[] = {
      {"file", false, [](TempTree&) {}, {}},
      {"link", true, [](TempTree&) {}, {}},
      {"copy deleted", false, [](TempTree& t) { ::unlink(t.Path("dst/f").c_str()); },
       FileSystemError::MovedCopyGone},
      {"copy cut short", false, [](TempTree& t) { t.Write("dst/f", "x"); },
       FileSystemError::MovedCopyGone},
      {"source written", false,
       [](TempTree& t) { std::ofstream(t.Path("src/f"), std::ios::app) << "y"; },
       FileSystemError::SourceChanged},
      {"source replaced", false,
       [](TempTree& t) {
         const std::string again = t.Write("src/g", "content", 1700000000, 7);
         ASSERT_EQ(::rename(again.c_str(), t.Path("src/f").c_str()), 0);
       },
       FileSystemError::SourceChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const std::string source = tree.Path("src/f");
    tree.Write("src/f", "content", 1700000000, 7);
    if (c.link) {
      ASSERT_EQ(::unlink(source.c_str()), 0);
      ASSERT_EQ(::symlink("elsewhere", source.c_str()), 0);
    }
    ASSERT_FALSE(Fs().CreateFolders(tree.Path("dst")));
    MovedSource moved;
    ASSERT_FALSE(
        posix::MoveByCopy(source, tree.Path("dst/f"), nullptr, IfReadOnly::Refuse, &moved));
    EXPECT_TRUE(moved.Pending());
    EXPECT_EQ(moved.source, source);
    EXPECT_TRUE(Fs().FileExists(source));
    EXPECT_EQ(S_ISLNK(Lstat(tree.Path("dst/f")).st_mode), c.link);

    c.meanwhile(tree);
    EXPECT_EQ(Fs().RemoveMovedSource(moved), c.removal);
    EXPECT_EQ(Fs().FileExists(source), bool(c.removal));
  }

  // A rename leaves nothing to remove.
  TempTree tree;
  tree.Write("a/f", "content");
  MovedSource moved;
  ASSERT_FALSE(Fs().MoveFile(tree.Path("a/f"), tree.Path("b"), IfReadOnly::Refuse, &moved));
  EXPECT_FALSE(moved.Pending());
  EXPECT_FALSE(tree.Exists("a/f"));
}

TEST(PosixSync, SyncsTheFileSystemOfAnExistingFolder) {
  TempTree tree;
  tree.Write("file");
  EXPECT_FALSE(Fs().SyncFileSystemOf(tree.Root()));
  EXPECT_EQ(Fs().SyncFileSystemOf(tree.Path("missing")), std::errc::no_such_file_or_directory);
  EXPECT_EQ(Fs().SyncFileSystemOf(tree.Path("file")), std::errc::not_a_directory);
}

TEST(PosixMove, AcrossFileSystemsCopiesThenDeletesTheSource) {
  TempTree tree;
  test::OtherFsTempDir other(tree.Root());
  if (other.Root().empty())
    GTEST_SKIP() << "no second file system found (set ZW_TEST_OTHER_FS_DIR to a folder on one)";
  const bool xattrs = test::UserXattrsWork(tree.Root()) && test::UserXattrsWork(other.Root());
  const std::string content = RandomBytes(300000);
  const std::string source = other.Root() + "file";
  { std::ofstream(source, std::ios::binary) << content; }
  const timespec times[2] = {{1700000000, 5}, {1700000000, 987}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  if (xattrs) test::SetXattr(source, kDosAttribXattr, "0x24");
  const std::string link = other.Root() + "link";
  ASSERT_EQ(::symlink("file", link.c_str()), 0);

  ASSERT_FALSE(RealFileSystem().MoveFile(source, tree.Path("file")));
  ASSERT_FALSE(RealFileSystem().MoveFile(link, tree.Path("link")));
  EXPECT_FALSE(RealFileSystem().FileExists(source));
  EXPECT_FALSE(RealFileSystem().FileExists(link));
  EXPECT_EQ(tree.Read("file"), content);
  EXPECT_EQ(Lstat(tree.Path("file")).st_mtim.tv_nsec, 987);
  EXPECT_TRUE(S_ISLNK(Lstat(tree.Path("link")).st_mode));
  if (xattrs) {
    EXPECT_EQ(GetXattr(tree.Path("file"), kDosAttribXattr), "0x24");
  }

  // And back again, over an existing target; the copy between file systems also
  // takes the read/write path where copy_file_range declines.
  tree.Write("back", "other");
  ASSERT_FALSE(RealFileSystem().CopyFile(tree.Path("file"), other.Root() + "file"));
  ASSERT_FALSE(RealFileSystem().MoveFile(tree.Path("back"), other.Root() + "file"));
  EXPECT_FALSE(tree.Exists("back"));
  std::ifstream in(other.Root() + "file");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "other");
  EXPECT_TRUE(TempLeftovers(other.Root()).empty());
}

}  // namespace
}  // namespace zw::platform
