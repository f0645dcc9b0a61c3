#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "common/platform/platform_test_util.h"
#include "common/platform/posix_file_system.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::TempTree;

struct Seen {
  EntryKind kind;
  std::uint32_t attributes;
  std::int64_t size;
  std::timespec mtime;
};

std::map<std::string, Seen> Enumerate(const std::string& folder, std::error_code* error = nullptr) {
  std::map<std::string, Seen> seen;
  const std::error_code ec =
      RealFileSystem().ForEachEntry(folder, DosBits::Read, [&](const DirEntry& e) {
        EXPECT_TRUE(
            seen.emplace(std::string(e.name), Seen{e.kind, e.attributes, e.size, e.mtime}).second)
            << "reported twice: " << e.name;
      });
  if (error) {
    *error = ec;
  } else {
    EXPECT_FALSE(ec) << ec.message();
  }
  return seen;
}

TEST(PosixEnumeration, ReportsKindsSizesAndNanosecondTimesWithoutFollowingLinks) {
  TempTree tree;
  tree.Write("file.txt", "12345", 1700000000, 123456789);
  tree.Write("sub/inner.txt", "inner");
  tree.Write("outside/big.bin", std::string(10000, 'b'));
  ASSERT_EQ(::symlink("sub", tree.Path("dirlink").c_str()), 0);
  ASSERT_EQ(::symlink("outside/big.bin", tree.Path("filelink").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", tree.Path("dangling").c_str()), 0);
  const timespec linkTimes[2] = {{1600000000, 5}, {1600000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("filelink").c_str(), linkTimes, AT_SYMLINK_NOFOLLOW),
            0);
  ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);

  const auto seen = Enumerate(tree.Root());
  ASSERT_EQ(seen.size(), 7u);  // no "." or "..", nothing from below
  const Seen& file = seen.at("file.txt");
  EXPECT_EQ(file.kind, EntryKind::File);
  EXPECT_EQ(file.size, 5);
  EXPECT_EQ(file.mtime.tv_sec, 1700000000);
  EXPECT_EQ(file.mtime.tv_nsec, 123456789);
  EXPECT_EQ(file.attributes, kArchive);

  EXPECT_EQ(seen.at("sub").kind, EntryKind::Directory);
  EXPECT_EQ(seen.at("sub").attributes, std::uint32_t{kDirectory});
  // Links are reported as themselves: their own size (the length of what they name)
  // and their own time, never the target's, and never as a folder.
  for (const char* name : {"dirlink", "filelink", "dangling"}) {
    EXPECT_EQ(seen.at(name).kind, EntryKind::Symlink) << name;
    EXPECT_EQ(seen.at(name).attributes & (kDirectory | kReadOnly), 0u) << name;
  }
  EXPECT_EQ(seen.at("filelink").size,
            static_cast<std::int64_t>(std::string("outside/big.bin").size()));
  EXPECT_EQ(seen.at("filelink").mtime.tv_sec, 1600000000);
  EXPECT_EQ(seen.at("filelink").mtime.tv_nsec, 987654321);
  EXPECT_EQ(seen.at("pipe").kind, EntryKind::Other);
}

TEST(PosixEnumeration, ReportsReadOnlyHiddenAndDosBitsForEitherFolderSpelling) {
  TempTree tree;
  tree.Write("plain.txt");
  tree.Write(".profile");
  tree.Write("locked.txt");
  tree.SetReadOnly("locked.txt", true);
  tree.MakeFolder(".config");
  tree.Write("sys.dat");
  const bool xattrs = test::UserXattrsWork(tree.Root());
  if (xattrs) test::SetXattr(tree.Path("sys.dat"), kDosAttribXattr, "0x26");

  std::string withoutSlash = tree.Root();
  withoutSlash.pop_back();
  for (const std::string& folder : {tree.Root(), withoutSlash}) {
    const auto seen = Enumerate(folder);
    EXPECT_EQ(seen.at("plain.txt").attributes, std::uint32_t{kArchive});
    EXPECT_EQ(seen.at(".profile").attributes, kHidden | kArchive);
    EXPECT_EQ(seen.at("locked.txt").attributes, kReadOnly | kArchive);
    EXPECT_EQ(seen.at(".config").attributes, kHidden | kDirectory);
    if (xattrs) {
      EXPECT_EQ(seen.at("sys.dat").attributes, kHidden | kSystem | kArchive) << folder;
    }
  }
}

TEST(PosixEnumeration, SkippingDosBitsKeepsWhatStatAndNameTell) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  tree.Write("sys.dat");
  test::SetXattr(tree.Path("sys.dat"), kDosAttribXattr, "0x26");
  tree.Write(".dot");
  tree.Write("ro.txt");
  tree.SetReadOnly("ro.txt", true);
  tree.MakeFolder("dir");
  std::map<std::string, std::uint32_t> seen;
  ASSERT_FALSE(RealFileSystem().ForEachEntry(tree.Root(), DosBits::Skip, [&](const DirEntry& e) {
    seen[std::string(e.name)] = e.attributes;
  }));
  EXPECT_EQ(seen,
            (std::map<std::string, std::uint32_t>{
                {".dot", kHidden}, {"dir", kDirectory}, {"ro.txt", kReadOnly}, {"sys.dat", 0}}));
}

TEST(PosixEnumeration, FollowsTheChosenFolderWhenItIsALink) {
  TempTree tree;
  tree.Write("real/a.txt");
  ASSERT_EQ(::symlink("real", tree.Path("chosen").c_str()), 0);
  const auto seen = Enumerate(tree.Path("chosen"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.begin()->first, "a.txt");
}

TEST(PosixEnumeration, AFolderThatCannotBeOpenedIsAnErrorAndReportsNothing) {
  TempTree tree;
  tree.Write("file.txt");
  for (const std::string& folder : {tree.Path("missing"), tree.Path("file.txt")}) {
    std::error_code ec;
    EXPECT_TRUE(Enumerate(folder, &ec).empty());
    EXPECT_TRUE(ec) << folder;
  }
}

TEST(PosixEnumeration, KeepsTheOrderOfTheDirectoryInLargeFolders) {
  // More entries than one batch, so that several batches with parallel reads happen.
  TempTree tree;
  for (int i = 0; i < 2500; ++i)
    tree.Write("big/" + std::to_string(i * 7919 % 10007) + (i % 3 ? ".txt" : ""));
  std::vector<std::string> expected;
  DIR* dir = ::opendir(tree.Path("big").c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* d = ::readdir(dir))
    if (d->d_name[0] != '.') expected.emplace_back(d->d_name);
  ::closedir(dir);

  std::vector<std::string> seen;
  ASSERT_FALSE(
      RealFileSystem().ForEachEntry(tree.Path("big"), DosBits::Read, [&](const DirEntry& e) {
        EXPECT_EQ(e.kind, EntryKind::File);
        EXPECT_EQ(e.size, 1);
        EXPECT_EQ(e.attributes, std::uint32_t{kArchive});
        seen.emplace_back(e.name);
      }));
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace zw::platform
