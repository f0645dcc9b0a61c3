#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "common/platform/file_identity.h"
#include "common/platform/platform_test_util.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/testing/posix_call_refusals.h"
#include "support/child_process.h"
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

// The stamp holds the file's identity and path too: whatever makes another file of
// it, or puts it elsewhere, reads archive set; what leaves it where and what it was
// does not.
TEST(PosixAttributes, ClearedArchiveReadsSetOnceTheFileIsRenamedOrDuplicated) {
  struct Case {
    const char* what;
    std::function<void(TempTree& t)> act;
    const char* path;  // where the file is read afterwards
    std::uint32_t expected;
  };
  const auto run = [](const std::vector<std::string>& argv) {
    const test::ProgramOutput out = test::RunProgram(argv, {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(out.status, 0) << out.output;
  };
  const auto rename = [](TempTree& t, const char* from, const char* to) {
    ASSERT_EQ(std::rename(t.Path(from).c_str(), t.Path(to).c_str()), 0);
  };
  const Case cases[] = {
      {"left alone", [](TempTree&) {}, "d/f.txt", 0},
      {"renamed", [&](TempTree& t) { rename(t, "d/f.txt", "d/g.txt"); }, "d/g.txt", kArchive},
      {"its folder renamed", [&](TempTree& t) { rename(t, "d", "e"); }, "e/f.txt", kArchive},
      {"moved into another folder", [&](TempTree& t) { rename(t, "d/f.txt", "f.txt"); }, "f.txt",
       kArchive},
      {"renamed and renamed back",
       [&](TempTree& t) {
         rename(t, "d", "e");
         rename(t, "e", "d");
       },
       "d/f.txt", 0},
      {"its folder duplicated with its xattrs: the copy",
       [&](TempTree& t) {
         run({"cp", "-a", "--preserve=all", t.Path("d"), t.Path("e")});
       },
       "e/f.txt", kArchive},
      {"its folder duplicated with its xattrs: the original",
       [&](TempTree& t) {
         run({"cp", "-a", "--preserve=all", t.Path("d"), t.Path("e")});
       },
       "d/f.txt", 0},
      {"replaced by a copy of itself with its xattrs and time",
       [&](TempTree& t) {
         run({"cp", "-a", "--preserve=all", t.Path("d/f.txt"), t.Path("d/copy")});
         rename(t, "d/copy", "d/f.txt");
       },
       "d/f.txt", kArchive},
      {"linked under another name",
       [](TempTree& t) {
         ASSERT_EQ(::link(t.Path("d/f.txt").c_str(), t.Path("d/g.txt").c_str()), 0);
       },
       "d/g.txt", kArchive},
      {"stamped in the earlier form (mtime and size only)",
       [](TempTree& t) {
         const struct stat st = Lstat(t.Path("d/f.txt"));
         test::SetXattr(t.Path("d/f.txt"), kArchiveStampXattr,
                        std::to_string(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) +
                            " " + std::to_string(st.st_size));
       },
       "d/f.txt", kArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    ZW_SKIP_WITHOUT_XATTRS(tree);
    const std::string path = tree.Write("d/f.txt", "content", 1700000000, 5);
    ASSERT_FALSE(RealFileSystem().WriteAttributes(path, kSystem));
    ASSERT_EQ(Read(path), std::uint32_t{kSystem});
    c.act(tree);
    if (HasFailure()) return;
    EXPECT_EQ(Read(tree.Path(c.path)), kSystem | c.expected);
    // The scan reads the same as the single read (and marks a file with several names).
    std::uint32_t listed = 0xdead;
    const std::string folder = tree.Path(c.path).substr(0, tree.Path(c.path).rfind('/'));
    ASSERT_FALSE(RealFileSystem().ForEachEntry(folder, DosBits::Read, [&](const DirEntry& e) {
      if (folder + "/" + std::string(e.name) == tree.Path(c.path)) listed = e.attributes;
    }));
    EXPECT_EQ(listed & ~std::uint32_t{kSeveralLinks}, kSystem | c.expected);
  }
}

// The stamp's parts: one file system's identity for every folder on it, the path
// digest telling two places apart, and the text form that the stamp stores.
TEST(PosixAttributes, ArchiveStampNamesTheFileSystemInodePathAndVersion) {
  TempTree tree;
  const std::string a = tree.Write("a/f.txt", "12345", 1700000000, 7);
  const std::string b = tree.Write("b/f.txt", "12345", 1700000000, 7);
  std::string identityA, identityB;
  ASSERT_FALSE(FileSystemIdentityOf(tree.Path("a"), identityA));
  ASSERT_FALSE(FileSystemIdentityOf(tree.Path("b/"), identityB));
  EXPECT_EQ(identityA, identityB);
  EXPECT_TRUE(identityA.starts_with("uuid:") || identityA.starts_with("dev:")) << identityA;
  ArchiveStamp stampA, stampB;
  ASSERT_FALSE(ArchiveStampOf(a, stampA));
  ASSERT_FALSE(ArchiveStampOf(b, stampB));
  EXPECT_EQ(stampA.fileSystem, identityA);
  EXPECT_EQ(stampA.inode, Lstat(a).st_ino);
  EXPECT_EQ(stampA.mtimeNs, 1700000000LL * 1000000000 + 7);
  EXPECT_EQ(stampA.size, 5);
  EXPECT_NE(stampA.pathHash, stampB.pathHash);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stampA.pathHash));
  EXPECT_EQ(stampA.Text(), "2 " + identityA + " " + hash + " " + std::to_string(stampA.inode) +
                               " 1700000000000000007 5");
  EXPECT_EQ(stampA.Digest().size(), 18u);
  EXPECT_TRUE(stampA.Digest().starts_with("2 "));
  EXPECT_NE(stampA.Digest(), stampB.Digest());
  // The same file reached through a link to its folder has the same stamp.
  ASSERT_EQ(::symlink(tree.Path("a").c_str(), tree.Path("link").c_str()), 0);
  ArchiveStamp throughLink;
  ASSERT_FALSE(ArchiveStampOf(tree.Path("link/f.txt"), throughLink));
  EXPECT_EQ(throughLink, stampA);
  if (test::UserXattrsWork(tree.Root())) {
    ASSERT_FALSE(RealFileSystem().WriteAttributes(a, 0));
    EXPECT_EQ(GetXattr(a, kArchiveStampXattr), stampA.Digest());
    EXPECT_EQ(Read(tree.Path("link/f.txt")), 0u);
  }
  EXPECT_EQ(ArchiveStampOf(tree.Path("missing"), stampA), std::errc::no_such_file_or_directory);
}

// The stamp takes no more room than the earlier one of mtime and size: on ext4 a
// value beyond the inode's spare room costs a block per file, read by every scan.
TEST(PosixAttributes, TheStampTakesNoMoreRoomThanAStampOfMtimeAndSize) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  const std::string ours = tree.Write("ours.txt", std::string(4000, 'x'));
  const std::string earlier = tree.Write("earlier.txt", std::string(4000, 'x'));
  ASSERT_FALSE(RealFileSystem().WriteAttributes(ours, 0));
  test::SetXattr(earlier, kDosAttribXattr, "0x0");
  test::SetXattr(earlier, kArchiveStampXattr, "1700000000123456789 4000");
  EXPECT_LE(Lstat(ours).st_blocks, Lstat(earlier).st_blocks);
}

// An EPERM is one file's answer (here: no user xattrs on a FIFO), not the kernel's
// refusal of the call: the calls by folder handle stay in use.
TEST(PosixAttributes, OneFilesRefusalLeavesTheCallsByFolderHandleInUse) {
  TempTree tree;
  ZW_SKIP_WITHOUT_XATTRS(tree);
  posix::RefuseGetxattrat(false);
  posix::RefuseSetxattrat(false);
  if (posix::SetxattratRefused() || posix::GetxattratRefused())
    GTEST_SKIP() << "the kernel has no getxattrat/setxattrat";
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(RealFileSystem().WriteAttributes(fifo, kSystem), std::errc::operation_not_permitted);
  EXPECT_EQ(Read(fifo), std::uint32_t{kArchive});
  EXPECT_FALSE(posix::SetxattratRefused());
  EXPECT_FALSE(posix::GetxattratRefused());
  // And a file after it is written by handle as usual.
  const std::string file = tree.Write("f.txt");
  ASSERT_FALSE(RealFileSystem().WriteAttributes(file, kSystem));
  EXPECT_EQ(Read(file), std::uint32_t{kSystem});
  EXPECT_FALSE(posix::SetxattratRefused());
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
