// How the platform layer tells a case-sensitive file system from a case-insensitive
// one, per root, writing nothing.
#include "common/platform/posix_case_rule.h"

#include <gtest/gtest.h>

#include "support/exfat_mount.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw::platform {
namespace {

using test::TempTree;

TEST(NameCaseOf, LinuxFoldersAreCaseSensitiveWithOrWithoutTwins) {
  TempTree t;
  t.Write("twins/Notes.txt");
  t.Write("twins/NOTES.txt");
  t.Write("exact-twins/ab");  // each name's case swap is the other: a lookup finds a twin
  t.Write("exact-twins/AB");
  t.Write("plain/Bericht.DOC");
  t.MakeFolder("empty");
  t.Write("digits/123");
  FileSystem& fs = RealFileSystem();
  for (const char* folder : {"twins", "exact-twins", "plain", "empty", "digits", "missing/deeper"})
    EXPECT_EQ(fs.NameCaseOf(t.Path(folder)), NameCase::Sensitive) << folder;
}

TEST(NameCaseOf, AnExfatStickIsCaseInsensitiveEvenWhenEmpty) {
  test::ExfatMount stick;
  if (!stick.Ready()) GTEST_SKIP() << stick.Why();
  FileSystem& fs = RealFileSystem();
  const std::string root = stick.Root();
  // Empty: nothing to probe, so the mount and its device decide.
  EXPECT_EQ(fs.NameCaseOf(root), NameCase::Insensitive);
  EXPECT_EQ(fs.NameCaseOf(root + "not/there/yet"), NameCase::Insensitive);
  // With a cased name in a subfolder the answer is the same, and asking wrote nothing.
  std::FILE* f = std::fopen((root + "Bericht.DOC").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_FALSE(fs.CreateFolders(root + "Sub"));
  const auto before = test::SnapshotTree(root);
  EXPECT_EQ(fs.NameCaseOf(root + "Sub"), NameCase::Insensitive);
  EXPECT_EQ(fs.NameCaseOf(root), NameCase::Insensitive);
  EXPECT_EQ(test::SnapshotTree(root), before);
  EXPECT_TRUE(fs.FileExists(root + "bericht.doc"));
}

}  // namespace
}  // namespace zw::platform
