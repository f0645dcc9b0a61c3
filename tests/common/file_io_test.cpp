#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace zw {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(FileIo, WritesAndReadsBytesExactly) {
  test::TempTree tree;
  const std::string path = tree.Path("zwilling.ini");
  const std::string data = std::string("[Lastval]\r\nPfad=/srv/Größe\r\n") + '\0' + "\xFF";
  ASSERT_FALSE(WriteFileAtomically(path, data));
  std::string read = "stale";
  ASSERT_FALSE(ReadWholeFile(path, read));
  EXPECT_EQ(read, data);

  ASSERT_FALSE(WriteFileAtomically(path, ""));  // replacing with nothing is a write too
  ASSERT_FALSE(ReadWholeFile(path, read));
  EXPECT_EQ(read, "");
  EXPECT_EQ(tree.List(), std::vector<std::string>{"zwilling.ini"});  // no temporary left
}

TEST(FileIo, ReadReportsMissingFilesAndFolders) {
  test::TempTree tree;
  std::string read = "stale";
  EXPECT_EQ(ReadWholeFile(tree.Path("fehlt.ini"), read), std::errc::no_such_file_or_directory);
  EXPECT_EQ(read, "");
  EXPECT_EQ(ReadWholeFile(tree.MakeFolder("ordner"), read), std::errc::is_a_directory);
}

TEST(FileIo, KeepsPermissionsOfAnExistingFileAndUsesTheUmaskForANewOne) {
  test::TempTree tree;
  const std::string existing = tree.Write("alt.zwjob", "alt");
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  ASSERT_FALSE(WriteFileAtomically(existing, "neu"));
  EXPECT_EQ(ModeOf(existing), 0640u);

  const mode_t saved = ::umask(027);
  const std::error_code error = WriteFileAtomically(tree.Path("neu.zwjob"), "neu");
  ::umask(saved);
  ASSERT_FALSE(error);
  EXPECT_EQ(ModeOf(tree.Path("neu.zwjob")), 0640u);
}

TEST(FileIo, FollowsASymbolicLink) {
  test::TempTree tree;
  const std::string real = tree.Write("dotfiles/zwilling.ini", "alt");
  const std::string link = tree.Path("zwilling.ini");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ASSERT_FALSE(WriteFileAtomically(link, "neu"));
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tree.Read("dotfiles/zwilling.ini"), "neu");
}

// Files written beside a script replace a link of their name, dangling or not, and
// take nothing (content, mode) from what it pointed to.
TEST(FileIo, ReplacesASymbolicLinkWhenAsked) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    test::TempTree tree;
    const std::string other = tree.Path("elsewhere/passwd");
    if (!dangling) {
      tree.Write("elsewhere/passwd", "root:x:0:0");
      ASSERT_EQ(::chmod(other.c_str(), 0604), 0);
    }
    const std::string link = tree.Path("job.log");
    ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);
    ASSERT_FALSE(WriteFileAtomically(link, "log", AtLink::Replace));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(tree.Read("job.log"), "log");
    EXPECT_NE(st.st_mode & 07777, 0604u);
    if (dangling) {
      EXPECT_FALSE(tree.Exists("elsewhere/passwd"));
    } else {
      EXPECT_EQ(tree.Read("elsewhere/passwd"), "root:x:0:0");
    }
  }
}

// A failure at any step leaves what was there and no temporary file.
TEST(FileIo, AFailedWriteLeavesTheOldStateAndNoTemporary) {
  test::TempTree tree;
  EXPECT_TRUE(WriteFileAtomically(tree.Path("fehlt/zwilling.ini"), "x"));

  tree.Write("ordner/inhalt.txt", "bleibt");
  EXPECT_TRUE(WriteFileAtomically(tree.Path("ordner"), "x"));  // the rename fails
  EXPECT_EQ(tree.Read("ordner/inhalt.txt"), "bleibt");

  // A file size limit makes the data write fail as a full disk would.
  const std::string old = tree.Write("zwilling.log", "alter Inhalt");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::error_code error = WriteFileAtomically(old, std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  EXPECT_EQ(error, std::errc::file_too_large);
  EXPECT_EQ(tree.Read("zwilling.log"), "alter Inhalt");

  EXPECT_EQ(tree.List(),
            (std::vector<std::string>{"ordner/", "ordner/inhalt.txt", "zwilling.log"}));
}

}  // namespace
}  // namespace zw
