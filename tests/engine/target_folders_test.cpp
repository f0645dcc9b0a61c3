#include "engine/target_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "support/outside_link.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::EngineFixture;
using test::TempTree;

struct TargetFixture : EngineFixture {
  TempTree tree;
  std::string dst = tree.MakeFolder("dst") + "/";

  TargetFixture() {
    state.CreateParentFolder = false;
    state.ResetArchiveBit = true;
  }
  // The roots, then the step between the scans as after a source scan that found a file.
  void Derive(bool realRun = true) {
    ASSERT_TRUE(DeriveRunRoots(ctx, tree.Path("src"), dst));
    state.SourceFiles.Clear(FileTable::NameMatch::Exact);
    state.SourceFiles.Append("a.txt", 1, 0, 0);
    EXPECT_TRUE(StartBackupGeneration(ctx, tree.Path("src"), realRun));
  }
};

TEST(DeriveRunRoots, BackupNumbersTurnInARing) {
  const struct {
    int count, start;
    std::vector<int> used;
  } cases[] = {
      {3, 1, {1, 2, 3, 1, 2}}, {1, 1, {1, 1, 1}},          {2, 0, {0, 1, 2, 1, 2}},
      {2, 5, {5, 1, 2}},       {2, INT_MAX, {INT_MAX, 1}},
  };
  for (const auto& c : cases) {
    TargetFixture f;
    f.state.BackupCount = c.count;
    f.state.BackupNumber = c.start;
    for (int expected : c.used) {
      f.Derive(false);
      EXPECT_EQ(f.state.DestRoot, f.dst + "Backup" + std::to_string(expected) + "/")
          << c.count << "/" << c.start;
      EXPECT_EQ(f.state.DestRootLen, static_cast<std::int32_t>(f.state.DestRoot.size()));
    }
  }
}

TEST(DeriveRunRoots, RootsFollowTheFolderOptions) {
  const struct {
    std::string source;
    bool parent, date;
    int backups;
    std::string sourceRoot, destSuffix;
  } cases[] = {
      {"/data/Fotos", false, false, 0, "/data/Fotos/", ""},
      {"/data/Fotos", true, false, 0, "/data/", ""},
      {"/data/Fotos/", true, false, 0, "/data/", ""},
      {"/Fotos", true, false, 0, "/", ""},
      {"/", true, false, 0, "/", ""},  // no parent: the root stays its own root
      {"/data/Fotos", false, true, 0, "/data/Fotos/", "2024-06-01/"},
      {"/data/Fotos", false, true, 2, "/data/Fotos/", "2024-06-01/Backup2/"},
  };
  for (const auto& c : cases) {
    TargetFixture f;
    f.state.CreateParentFolder = c.parent;
    f.state.CreateDateFolder = c.date;
    f.state.BackupCount = c.backups;
    f.state.BackupNumber = 2;
    DeriveRunRoots(f.ctx, c.source, f.dst);
    EXPECT_EQ(f.state.SourceRoot, c.sourceRoot) << c.source;
    EXPECT_EQ(f.state.SourceRootLen, static_cast<std::int32_t>(c.sourceRoot.size()));
    EXPECT_EQ(f.state.DestRoot, f.dst + c.destSuffix) << c.source;
  }
}

// A reused backup folder: files at every depth (hidden and read-only ones too), the
// nested folders P/Q/R removed innermost first, a hidden folder emptied but kept. The
// read-only file is hard-linked outside too, where its mode must stay.
struct ReusedBackup : TargetFixture {
  std::string root = dst + "Backup1/";
  test::OutsideLink snapshot{tree.Write("dst/Backup1/P/g.txt")};
  ReusedBackup() {
    for (const char* file : {"a.txt", "P/Q/R/f.txt", ".hidden/h.txt", ".dot"})
      tree.Write("dst/Backup1/" + std::string(file));
    tree.Write("dst/Backup2/other.txt");
    state.BackupCount = 2;
    state.BackupNumber = 1;
  }
  std::vector<std::string> Messages(const std::string& prefix,
                                    const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(prefix + root + p);
    return out;
  }
};

TEST(ClearBackupFolder, EmptiesTheFolderInnermostFirstAndKeepsHiddenFolders) {
  ReusedBackup f;
  f.Derive(true);
  EXPECT_EQ(f.tree.List(), (std::vector<std::string>{"dst/", "dst/Backup1/", "dst/Backup1/.hidden/",
                                                     "dst/Backup2/", "dst/Backup2/other.txt"}));
  const auto& messages = f.state.ScanMessages;
  // Files first (each folder's files before its subfolders'), then folders.
  ASSERT_EQ(messages.size(), 5u + 3u);
  std::vector<std::string> files(messages.begin(), messages.begin() + 5);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, f.Messages("Gelöscht wurde ",
                              {".dot", ".hidden/h.txt", "P/Q/R/f.txt", "P/g.txt", "a.txt"}));
  const auto index = [&](const std::string& m) {
    return std::find(messages.begin(), messages.end(), m) - messages.begin();
  };
  EXPECT_LT(index("Gelöscht wurde " + f.root + "P/g.txt"),
            index("Gelöscht wurde " + f.root + "P/Q/R/f.txt"));
  EXPECT_EQ(std::vector<std::string>(messages.begin() + 5, messages.end()),
            f.Messages("Gelöscht wurde ", {"P/Q/R", "P/Q", "P"}));
  EXPECT_EQ(f.state.BackupNumber, 2);
  EXPECT_TRUE(f.snapshot.Unchanged());
}

TEST(ClearBackupFolder, TestRunReportsEverythingAndDeletesNothing) {
  ReusedBackup f;
  const auto before = f.tree.List();
  f.Derive(false);
  EXPECT_EQ(f.tree.List(), before);
  EXPECT_EQ(f.state.ScanMessages.size(), 5u + 3u);
  for (const auto& m : f.state.ScanMessages)
    EXPECT_TRUE(m.starts_with("Gelöscht würde " + f.root)) << m;
  EXPECT_EQ(f.state.BackupNumber, 2);
}

TEST(ClearBackupFolder, DeletesWithoutLinesWhenTheLogIsOff) {
  ReusedBackup f;
  f.state.LogEnabled = false;
  f.Derive(true);
  EXPECT_TRUE(f.state.ScanMessages.empty());
  EXPECT_FALSE(f.tree.Exists("dst/Backup1/a.txt"));
  EXPECT_FALSE(f.tree.Exists("dst/Backup1/P"));
}

// Without ResetArchiveBit the read-only file cannot be deleted, so its folder stays
// too; both are reported and the clearing goes on.
TEST(ClearBackupFolder, ReportsWhatCannotBeDeleted) {
  ReusedBackup f;
  f.state.ResetArchiveBit = false;
  f.Derive(true);
  const auto& m = f.state.ScanMessages;
  const auto has = [&](const std::string& line) {
    return std::find(m.begin(), m.end(), line) != m.end();
  };
  EXPECT_TRUE(has("Löschen von " + f.root + "P/g.txt scheiterte"));
  EXPECT_TRUE(has("Löschen von " + f.root + "P scheiterte"));
  EXPECT_TRUE(has("Gelöscht wurde " + f.root + "P/Q"));
  EXPECT_TRUE(f.tree.Exists("dst/Backup1/P/g.txt"));
  EXPECT_FALSE(f.tree.Exists("dst/Backup1/a.txt"));
  EXPECT_TRUE(f.snapshot.Unchanged());
}

// Links inside the backup folder are removed as links; what they point to, inside
// or outside, stays as it was (read-only state included). FIFOs go like files.
TEST(ClearBackupFolder, NeverFollowsLinksOutOfTheFolder) {
  TargetFixture f;
  f.tree.Write("outside/keep.txt");
  f.tree.Write("outside/ro.txt");
  f.tree.SetReadOnly("outside/ro.txt", true);
  f.tree.MakeFolder("dst/Backup1");
  ASSERT_EQ(::symlink(f.tree.Path("outside").c_str(), f.tree.Path("dst/Backup1/dirlink").c_str()),
            0);
  ASSERT_EQ(
      ::symlink(f.tree.Path("outside/ro.txt").c_str(), f.tree.Path("dst/Backup1/rolink").c_str()),
      0);
  ASSERT_EQ(::mkfifo(f.tree.Path("dst/Backup1/fifo").c_str(), 0600), 0);
  f.state.BackupCount = 1;
  f.state.BackupNumber = 1;
  f.Derive(true);
  EXPECT_EQ(f.tree.List(), (std::vector<std::string>{"dst/", "dst/Backup1/", "outside/",
                                                     "outside/keep.txt", "outside/ro.txt"}));
  struct stat st {};
  ASSERT_EQ(::stat(f.tree.Path("outside/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST(ListFolders, ListsEachFoldersSubfoldersTogetherBeforeDescending) {
  TargetFixture f;
  for (const char* folder : {"t/A/A1/A11", "t/A/A2", "t/B/B1", "t/.hid/inner", "t/A/.h2"})
    f.tree.MakeFolder(folder);
  std::vector<std::string> list{"kept"};
  ListFolders(f.ctx, f.tree.Path("t"), "*.*", list);
  ASSERT_EQ(list.size(), 1u + 6u);
  EXPECT_EQ(list[0], "kept");
  const std::string t = f.tree.Path("t/");
  std::vector<std::string> top(list.begin() + 1, list.begin() + 3);
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{t + "A", t + "B"}));
  // The descent into A lists both of A's subfolders before anything below them.
  const auto at = [&](const std::string& p) {
    return std::find(list.begin(), list.end(), t + p) - list.begin();
  };
  EXPECT_EQ(std::abs(at("A/A1") - at("A/A2")), 1);
  EXPECT_LT(std::max(at("A/A1"), at("A/A2")), at("A/A1/A11"));
}

TEST(ListFiles, ListsEveryFileAtEveryDepthIncludingHiddenOnes) {
  TargetFixture f;
  for (const char* file : {"t/a.txt", "t/b.doc", "t/.hid/c.txt", "t/s/d.txt"}) f.tree.Write(file);
  const std::string t = f.tree.Path("t/");
  std::vector<std::string> list{"stale"};
  ListFiles(f.ctx.fs, f.tree.Path("t"), "*.txt", list, true);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{t + ".hid/c.txt", t + "a.txt", t + "s/d.txt"}));
  ListFiles(f.ctx.fs, f.tree.Path("t"), "*.*", list, false);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{t + "a.txt", t + "b.doc"}));
}

}  // namespace
}  // namespace zw
