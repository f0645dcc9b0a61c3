// Folders swapped for symbolic links while a run is in progress: at a chosen call of
// each operation kind a folder of one of the trees is renamed aside and replaced by a
// link to a folder "outside" that holds files of the same names. The operation must
// fail (counted, logged) instead of following the link, and nothing outside changes.
// Each case runs with openat2 and with the component walk that stands in for it.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/testing/posix_call_refusals.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/swapping_file_system.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw {
namespace {

using test::FsOp;
using test::SnapshotTree;
using test::SwappingFileSystem;
using test::TempTree;

const std::vector<std::string> kNames = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};

// Writes the five names into folder (relative to the tree) with content.
void WriteNames(const TempTree& t, const std::string& folder, const std::string& content,
                std::time_t mtime) {
  for (const std::string& name : kNames) t.Write(folder + name, content, mtime);
}

// Whether any file below root has a user extended attribute.
bool AnyUserXattr(const TempTree& t, const std::string& folder) {
  for (const std::string& name : kNames) {
    char list[256];
    if (::llistxattr(t.Path(folder + name).c_str(), list, sizeof list) > 0) return true;
  }
  return false;
}

struct Case {
  const char* what;
  FsOp op;
  const char* fragment;  // the call that swaps: its path contains this
  const char* swapped;   // the folder swapped for a link to "outside"
  void (*setup)(TempTree& t, SettingsOptions& settings, MainWindowOptions& main);
  bool fails;  // the swapped call itself must fail and count
};

const Case kCases[] = {
    {"source scan", FsOp::Enumerate, "src/sub/", "src/sub",
     [](TempTree& t, SettingsOptions&, MainWindowOptions&) {
       WriteNames(t, "src/sub/", "source", 2000000000);
     },
     false},
    {"destination scan before its deletion pass", FsOp::Enumerate, "dst/sub/", "dst/sub",
     [](TempTree& t, SettingsOptions& s, MainWindowOptions&) {
       t.Write("src/keep.txt", "kept");
       WriteNames(t, "dst/sub/", "orphan", 1000000000);
       s.Delziel = true;
     },
     false},
    {"copy over existing targets", FsOp::Copy, "dst/sub/", "dst/sub",
     [](TempTree& t, SettingsOptions&, MainWindowOptions&) {
       WriteNames(t, "src/sub/", "new", 2000000000);
       WriteNames(t, "dst/sub/", "old", 1000000000);
     },
     true},
    {"copy of new targets", FsOp::Copy, "dst/sub/", "dst/sub",
     [](TempTree& t, SettingsOptions&, MainWindowOptions&) {
       WriteNames(t, "src/sub/", "new", 2000000000);
       t.MakeFolder("dst/sub");
     },
     true},
    {"folder creation", FsOp::CreateFolders, "dst/sub/deeper", "dst/sub",
     [](TempTree& t, SettingsOptions&, MainWindowOptions&) {
       t.Write("src/sub/deeper/x.txt", "new");
       t.MakeFolder("dst/sub");
     },
     true},
    {"move", FsOp::Move, "src/sub/", "src/sub",
     [](TempTree& t, SettingsOptions&, MainWindowOptions& m) {
       WriteNames(t, "src/sub/", "moved", 2000000000);
       m.Deletecheck = true;
     },
     true},
    {"attribute write", FsOp::WriteAttributes, "src/sub/", "src/sub",
     [](TempTree& t, SettingsOptions& s, MainWindowOptions&) {
       WriteNames(t, "src/sub/", "new", 2000000000);
       s.Archvbit = true;
     },
     true},
    {"deletion", FsOp::Delete, "dst/sub/", "dst/sub",
     [](TempTree& t, SettingsOptions& s, MainWindowOptions&) {
       t.Write("src/keep.txt", "kept");
       WriteNames(t, "dst/sub/", "orphan", 1000000000);
       s.Delziel = true;
     },
     true},
    {"clearing of a backup folder", FsOp::Delete, "Backup1/sub/", "dst/Backup1/sub",
     [](TempTree& t, SettingsOptions& s, MainWindowOptions&) {
       t.Write("src/keep.txt", "kept");
       WriteNames(t, "dst/Backup1/sub/", "older generation", 1000000000);
       s.Anzahlbackups = 2;
       s.Laufendenummer = 1;
     },
     false},
    {"folder removal of the clearing", FsOp::RemoveFolder, "Backup1/sub/deeper", "dst/Backup1/sub",
     [](TempTree& t, SettingsOptions& s, MainWindowOptions&) {
       t.Write("src/keep.txt", "kept");
       t.MakeFolder("dst/Backup1/sub/deeper");
       s.Anzahlbackups = 2;
       s.Laufendenummer = 1;
     },
     false},
};

class SwappedFolders : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::posix::RefuseOpenat2(GetParam()); }
  void TearDown() override { platform::posix::RefuseOpenat2(false); }
};

TEST_P(SwappedFolders, EveryOperationKindFailsInsteadOfActingOutsideTheTrees) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempTree t;
    t.MakeFolder("src");
    t.MakeFolder("dst");
    WriteNames(t, "outside/", "outside", 1500000000);
    t.MakeFolder("outside/deeper");
    SwappingFileSystem fs(c.op, c.fragment, t.Path(c.swapped), t.Path("outside"));
    test::EngineFixture f(fs);
    f.host.selected[0] = t.Path("src");
    f.host.selected[1] = t.Path("dst");
    f.settings.Uebergeordneterorder = false;
    f.settings.Archvbit = false;
    f.main.Archivbit = false;
    f.main.Shortformat = true;
    c.setup(t, f.settings, f.main);
    const test::TreeSnapshot outsideBefore = SnapshotTree(t.Path("outside"));

    Kopierenbutclick(f.ctx);

    ASSERT_TRUE(fs.Swapped());
    EXPECT_EQ(SnapshotTree(t.Path("outside")), outsideBefore);
    EXPECT_FALSE(AnyUserXattr(t, "outside/"));
    // Nothing read through the link reached the destination either.
    const std::string outsideFile = outsideBefore.at("a.txt");
    for (const auto& [path, description] : SnapshotTree(t.Path("dst")))
      EXPECT_NE(description, outsideFile) << path;
    if (c.fails) {
      EXPECT_GE(f.ctx.Fehler, 1u);
      const std::vector<std::string> lines = f.Lines();
      const long failures = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line == "Gelungen? Nein" || line == "Dabei trat ein Fehler auf" ||
               line.ends_with(" scheiterte");
      });
      EXPECT_GE(failures, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Resolution, SwappedFolders, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "ComponentWalk" : "Openat2";
                         });

}  // namespace
}  // namespace zw
