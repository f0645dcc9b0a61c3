#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/platform/posix_file_system.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::TempTree;

TEST(PosixDelete, DeletesFilesAndLinksButRefusesReadOnlyFilesAndFolders) {
  TempTree tree;
  tree.Write("plain.txt");
  tree.Write("locked.txt");
  tree.SetReadOnly("locked.txt", true);
  tree.Write("target.txt");
  ASSERT_EQ(::symlink("target.txt", tree.Path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);
  tree.MakeFolder("folder");

  EXPECT_FALSE(RealFileSystem().DeleteFile(tree.Path("plain.txt")));
  EXPECT_FALSE(RealFileSystem().DeleteFile(tree.Path("link")));
  EXPECT_FALSE(RealFileSystem().DeleteFile(tree.Path("pipe")));
  EXPECT_EQ(RealFileSystem().DeleteFile(tree.Path("locked.txt")), std::errc::permission_denied);
  EXPECT_EQ(RealFileSystem().DeleteFile(tree.Path("folder")), std::errc::is_a_directory);
  EXPECT_EQ(RealFileSystem().DeleteFile(tree.Path("plain.txt")),
            std::errc::no_such_file_or_directory);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"folder/", "locked.txt", "target.txt"}));
}

TEST(PosixFolders, CreateFoldersMakesTheWholeChainAndAcceptsAnExistingOne) {
  TempTree tree;
  tree.Write("file");
  EXPECT_FALSE(RealFileSystem().CreateFolders(tree.Path("a/b/c")));
  EXPECT_TRUE(RealFileSystem().FolderExists(tree.Path("a/b/c")));
  EXPECT_FALSE(RealFileSystem().CreateFolders(tree.Path("a/b/c/")));
  EXPECT_FALSE(RealFileSystem().CreateFolders(tree.Path("a/b/d/")));
  EXPECT_TRUE(RealFileSystem().FolderExists(tree.Path("a/b/d")));
  EXPECT_TRUE(RealFileSystem().CreateFolders(tree.Path("file")));
  EXPECT_TRUE(RealFileSystem().CreateFolders(tree.Path("file/sub")));
}

TEST(PosixFolders, RemoveFolderRemovesOnlyAnEmptyFolder) {
  TempTree tree;
  tree.Write("full/file");
  tree.MakeFolder("empty");
  EXPECT_FALSE(RealFileSystem().RemoveFolder(tree.Path("empty")));
  EXPECT_EQ(RealFileSystem().RemoveFolder(tree.Path("full")), std::errc::directory_not_empty);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"full/", "full/file"}));
}

TEST(PosixFolders, ExistenceTestsFollowLinksOnlyForFolders) {
  TempTree tree;
  tree.Write("file");
  tree.MakeFolder("dir");
  ASSERT_EQ(::symlink("dir", tree.Path("dirlink").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", tree.Path("dangling").c_str()), 0);
  struct Case {
    const char* name;
    bool folder, file;
  } const cases[] = {
      {"file", false, true},     {"dir", true, false},      {"dirlink", true, true},
      {"dangling", false, true}, {"missing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealFileSystem().FolderExists(tree.Path(c.name)), c.folder) << c.name;
    EXPECT_EQ(RealFileSystem().FileExists(tree.Path(c.name)), c.file) << c.name;
  }
}

}  // namespace
}  // namespace zw::platform
