#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/platform/platform_test_util.h"
#include "common/platform/posix_file_system.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

using test::GetXattr;
using test::Lstat;
using test::TempTree;

std::uint32_t Read(const std::string& path) {
  std::uint32_t attributes = 0xdead;
  const std::error_code ec = RealFileSystem().ReadAttributes(path, attributes);
  EXPECT_FALSE(ec) << path << ": " << ec.message();
  return attributes;
}

TEST(PosixAttributes, StoredDosAttribValuesReadAsTheirBits) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  struct Case {
    std::string stored;
    std::uint32_t expected;
  } const cases[] = {
      {"0x20", kArchive},
      {"0x0", 0},  // archive cleared elsewhere (no stamp of ours): trusted
      {"0x4", kSystem},
      {"0X26", kHidden | kSystem | kArchive},
      {"0x822", kHidden | kArchive},  // bits this program does not manage are ignored
      {"0x1", 0},                     // read-only comes from the permission bits only
      // The 18th byte is the literal's own terminating NUL, the record's last byte.
      // NOLINTNEXTLINE(bugprone-string-constructor)
      {std::string("0x24\0\0\0\3\0\0\0\x11\0\0\0 \0", 18),
       kSystem | kArchive},       // Samba's trailing record
      {"0x", kArchive},           // malformed: as if absent
      {"junk", kArchive},         // malformed: as if absent
      {"0x1ffffffff", kArchive},  // out of range: as if absent
  };
  for (const Case& c : cases) {
    const std::string path = tree.Write("f.txt");
    test::SetXattr(path, kDosAttribXattr, c.stored);
    EXPECT_EQ(Read(path), c.expected) << "stored " << c.stored;
  }
}

TEST(PosixAttributes, DefaultsFollowPermissionsAndNames) {
  TempTree tree;
  tree.Write("plain.txt");
  tree.Write(".hidden");
  tree.Write("ro.txt");
  tree.SetReadOnly("ro.txt", true);
  tree.MakeFolder("dir");
  ASSERT_EQ(::symlink("ro.txt", tree.Path("link").c_str()), 0);
  EXPECT_EQ(Read(tree.Path("plain.txt")), std::uint32_t{kArchive});
  EXPECT_EQ(Read(tree.Path(".hidden")), kHidden | kArchive);
  EXPECT_EQ(Read(tree.Path("ro.txt")), kReadOnly | kArchive);
  EXPECT_EQ(Read(tree.Path("dir")), std::uint32_t{kDirectory});
  EXPECT_EQ(Read(tree.Path("dir/")), std::uint32_t{kDirectory});
  // The link itself, not the read-only file it names.
  EXPECT_EQ(Read(tree.Path("link")), std::uint32_t{kArchive});
  std::uint32_t ignored = 0;
  EXPECT_EQ(RealFileSystem().ReadAttributes(tree.Path("missing"), ignored),
            std::errc::no_such_file_or_directory);
}

TEST(PosixAttributes, ReadOnlyClearsAllWriteBitsAndIsUndoneByTheOwnerBit) {
  TempTree tree;
  const std::string path = tree.Write("f.txt");
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  ASSERT_FALSE(RealFileSystem().WriteAttributes(path, kReadOnly | kArchive));
  EXPECT_EQ(Lstat(path).st_mode & 07777, 0444u);
  EXPECT_EQ(Read(path), kReadOnly | kArchive);
  ASSERT_FALSE(RealFileSystem().WriteAttributes(path, kArchive));
  EXPECT_EQ(Lstat(path).st_mode & 07777, 0644u);
  EXPECT_EQ(Read(path), std::uint32_t{kArchive});
}

TEST(PosixAttributes, RoundTripsEveryCombinationOfTheFourBits) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string path = tree.Write("f.txt");
  for (std::uint32_t bits = 0; bits < 16; ++bits) {
    const std::uint32_t attributes = (bits & 1 ? kReadOnly : 0u) | (bits & 2 ? kHidden : 0u) |
                                     (bits & 4 ? kSystem : 0u) | (bits & 8 ? kArchive : 0u);
    ASSERT_FALSE(RealFileSystem().WriteAttributes(path, attributes | kDirectory)) << attributes;
    EXPECT_EQ(Read(path), attributes);
  }
}

TEST(PosixAttributes, ClearedArchiveReadsSetAgainOnceTheFileChanges) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string path = tree.Write("f.txt", "old", 1700000000, 1);
  ASSERT_FALSE(RealFileSystem().WriteAttributes(path, 0));
  EXPECT_EQ(Read(path), 0u);
  EXPECT_NE(GetXattr(path, kArchiveStampXattr), "<none>");

  // A write that changes the size, and one that keeps the size but moves the mtime
  // (a nanosecond is enough).
  std::ofstream(path, std::ios::app) << "er";
  EXPECT_EQ(Read(path), std::uint32_t{kArchive});
  ASSERT_FALSE(RealFileSystem().WriteAttributes(path, 0));
  EXPECT_EQ(Read(path), 0u);
  const timespec times[2] = {{1700000000, 2}, {1700000000, 2}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(Read(path), std::uint32_t{kArchive});

  // Setting the bit explicitly removes the stamp.
  ASSERT_FALSE(RealFileSystem().WriteAttributes(path, kArchive));
  EXPECT_EQ(GetXattr(path, kArchiveStampXattr), "<none>");
  EXPECT_EQ(GetXattr(path, kDosAttribXattr), "0x20");
}

TEST(PosixAttributes, WritingKeepsForeignBitsAndWritesNothingForTheDefault) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string foreign = tree.Write("foreign.txt");
  test::SetXattr(foreign, kDosAttribXattr, "0x820");
  ASSERT_FALSE(RealFileSystem().WriteAttributes(foreign, kSystem));
  EXPECT_EQ(GetXattr(foreign, kDosAttribXattr), "0x804");

  // Archive alone, or hidden on a dot file, is what a file without the attribute
  // reads anyway: nothing is stored (and so nothing fails where xattrs are missing).
  const std::string plain = tree.Write("plain.txt");
  const std::string dot = tree.Write(".dot");
  ASSERT_FALSE(RealFileSystem().WriteAttributes(plain, kArchive));
  ASSERT_FALSE(RealFileSystem().WriteAttributes(dot, kHidden | kArchive));
  EXPECT_EQ(GetXattr(plain, kDosAttribXattr), "<none>");
  EXPECT_EQ(GetXattr(dot, kDosAttribXattr), "<none>");
  // A dot file stays hidden when the bit is cleared: the name carries it.
  ASSERT_FALSE(RealFileSystem().WriteAttributes(dot, 0));
  EXPECT_EQ(Read(dot), std::uint32_t{kHidden});
}

TEST(PosixAttributes, ArchiveOfAReadOnlyFileCanBeClearedAndItStaysReadOnly) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string path = tree.Write("f.txt");
  tree.SetReadOnly("f.txt", true);
  ASSERT_FALSE(RealFileSystem().WriteAttributes(path, kReadOnly));
  EXPECT_EQ(Read(path), std::uint32_t{kReadOnly});
  EXPECT_EQ(Lstat(path).st_mode & 0222, 0u);
}

TEST(PosixAttributes, LinksAreHandledAsThemselvesNeverThroughToTheirTarget) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string target = tree.Write("target.txt");
  const std::string link = tree.Path("link");
  ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
  EXPECT_FALSE(RealFileSystem().WriteAttributes(link, kArchive));
  // Linux takes no user xattrs and no permission bits on a link: clearing its archive
  // bit or making it read-only fails rather than touching the target.
  EXPECT_TRUE(RealFileSystem().WriteAttributes(link, 0));
  EXPECT_TRUE(RealFileSystem().WriteAttributes(link, kReadOnly | kArchive));
  EXPECT_EQ(GetXattr(target, kDosAttribXattr), "<none>");
  EXPECT_EQ(GetXattr(target, kArchiveStampXattr), "<none>");
  EXPECT_EQ(Lstat(target).st_mode & S_IWUSR, static_cast<mode_t>(S_IWUSR));
  EXPECT_EQ(Read(target), std::uint32_t{kArchive});
}

}  // namespace
}  // namespace zw::platform
