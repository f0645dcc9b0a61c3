// A source file that changes while it is copied: the copy is reported as failed
// rather than leaving a mix of two versions at the target, a move keeps its source,
// and the run goes on with the next file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/platform/platform_test_util.h"
#include "common/platform/posix_file_system.h"
#include "common/platform/testing/posix_copy_faults.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw {
namespace {

using platform::PosixFileSystem;

// The real file system, except that a copy of the chosen source runs change() between
// copying the content and checking the source, and that moves go the way of a move
// between two file systems (copy, then delete), where a change can happen midway.
class ChangingSourceFs : public platform::FileSystem {
 public:
  std::string changing;
  std::function<void()> change;
  std::function<void()> beforeReset;  // between its copy and its archive reset

  std::error_code ForEachEntry(
      const std::string& folder, platform::DosBits dosBits,
      const std::function<void(const platform::DirEntry&)>& visit) override {
    return real_.ForEachEntry(folder, dosBits, visit);
  }
  std::error_code ReadAttributes(const std::string& path, std::uint32_t& attributes) override {
    return real_.ReadAttributes(path, attributes);
  }
  std::error_code WriteAttributes(const std::string& path, std::uint32_t attributes) override {
    return real_.WriteAttributes(path, attributes);
  }
  std::error_code CopyFile(
      const std::string& source, const std::string& target,
      platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse) override {
    return platform::posix::CopyFileWithFaults(source, target, Faults(source), ifReadOnly);
  }
  std::error_code CopyFileWithVersion(const std::string& source, const std::string& target,
                                      platform::IfReadOnly ifReadOnly,
                                      platform::CopiedVersion& copied) override {
    return platform::posix::CopyFileWithFaults(source, target, Faults(source), ifReadOnly, &copied);
  }
  std::error_code WriteCopiedSourceAttributes(const std::string& source, std::uint32_t attributes,
                                              const platform::CopiedVersion& copied) override {
    if (source == changing && beforeReset) beforeReset();
    return real_.WriteCopiedSourceAttributes(source, attributes, copied);
  }
  std::error_code MoveFile(const std::string& source, const std::string& target,
                           platform::IfReadOnly ifReadOnly = platform::IfReadOnly::Refuse,
                           platform::MovedSource* deferred = nullptr) override {
    const platform::posix::CopyFaults faults = Faults(source);
    return platform::posix::MoveByCopy(source, target, &faults, ifReadOnly, deferred);
  }
  std::error_code RemoveMovedSource(const platform::MovedSource& moved) override {
    return real_.RemoveMovedSource(moved);
  }
  std::error_code SyncFileSystemOf(const std::string& path) override {
    return real_.SyncFileSystemOf(path);
  }
  std::error_code DeleteFile(const std::string& path, platform::IfReadOnly ifReadOnly =
                                                          platform::IfReadOnly::Refuse) override {
    return real_.DeleteFile(path, ifReadOnly);
  }
  std::error_code RemoveFolder(const std::string& path) override {
    return real_.RemoveFolder(path);
  }
  std::error_code CreateFolders(const std::string& path) override {
    return real_.CreateFolders(path);
  }
  bool FolderExists(const std::string& path) override { return real_.FolderExists(path); }
  bool FileExists(const std::string& path) override { return real_.FileExists(path); }

 private:
  platform::posix::CopyFaults Faults(const std::string& source) const {
    platform::posix::CopyFaults faults;
    if (source == changing) faults.afterContent = change;
    return faults;
  }
  PosixFileSystem real_;
};

void Append(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Rewrites the file in place with as many bytes, as an editor saving in place does.
void Overwrite(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Every way a source can change during its copy, for a copy and a move, onto an
// existing target and a new one: "Gelungen? Nein", counted, the target as it was,
// the source with its changed content, no temporary file; the next file is copied.
TEST(ChangingSource, ChangeDuringTheCopyFailsTheCopyAndKeepsTheSource) {
  const std::string before(256 * 1024, 'o');  // more than one read buffer
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    std::string after;
  };
  const Case cases[] = {
      {"grows", [](const std::string& p) { Append(p, "more"); }, before + "more"},
      {"shrinks", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 10), 0); },
       before.substr(0, 10)},
      {"rewritten with as many bytes",
       [&](const std::string& p) { Overwrite(p, std::string(before.size(), 'n')); },
       std::string(before.size(), 'n')},
  };
  for (const Case& c : cases) {
    for (const bool moving : {false, true}) {
      for (const bool existingTarget : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << c.what << (moving ? ", move" : ", copy")
                     << (existingTarget ? ", onto an old target" : ", new target"));
        ChangingSourceFs fs;
        test::EngineFixture f(fs);
        test::TempTree t;
        f.host.selected[0] = t.Path("src");
        f.host.selected[1] = t.Path("dst");
        f.settings.Uebergeordneterorder = false;
        f.main.Archivbit = false;
        f.main.Deletecheck = moving;
        t.Write("src/a.bin", before);
        t.Write("src/b.txt", "steady");
        t.MakeFolder("dst");
        if (existingTarget) t.Write("dst/a.bin", "old target");
        const test::TreeSnapshot dstBefore = test::SnapshotTree(t.Path("dst"));
        fs.changing = t.Path("src/a.bin");
        fs.change = [&] { c.change(fs.changing); };
        Kopierenbutclick(f.ctx);

        EXPECT_EQ(t.Read("src/a.bin"), c.after);
        if (existingTarget) {
          EXPECT_EQ(t.Read("dst/a.bin"), "old target");
        } else {
          EXPECT_FALSE(t.Exists("dst/a.bin"));
        }
        EXPECT_EQ(t.Read("dst/b.txt"), "steady");
        EXPECT_EQ(t.Exists("src/b.txt"), !moving);
        // Nothing but b.txt came into the destination: no temporary file either.
        test::TreeSnapshot dstAfter = test::SnapshotTree(t.Path("dst"));
        EXPECT_EQ(dstAfter.erase("b.txt"), 1u);
        EXPECT_EQ(dstAfter, dstBefore);
        EXPECT_EQ(f.ctx.Fehler, 1u);
        const std::string verb = moving ? "Bewegt wird " : "Kopiert wird ";
        const auto& lines = f.Lines();
        const auto it = std::find(lines.begin(), lines.end(),
                                  verb + t.Path("src/a.bin") + " auf " + t.Path("dst/a.bin"));
        ASSERT_NE(it, lines.end());
        ASSERT_NE(it + 1, lines.end());
        EXPECT_EQ(*(it + 1), "Gelungen? Nein");
        EXPECT_TRUE(f.Logged("2 Dateien kopiert, 0 übersprungen, 0 gelöscht 1 Fehler"));
        const auto row = std::find_if(f.host.rows.begin(), f.host.rows.end(),
                                      [](const ResultRow& r) { return r.sourceName == "a.bin"; });
        ASSERT_NE(row, f.host.rows.end());
        EXPECT_EQ(row->color, RowColor::RowFailed);
      }
    }
  }
}

// A file changed after the scan but before its turn is copied as it is at its turn,
// complete: whatever was read of it earlier (a copy written ahead) does not count.
TEST(ChangingSource, ChangeBeforeItsTurnIsCopiedAsItIsThen) {
  test::EngineFixture f;
  test::TempTree t;
  f.host.selected[0] = t.Path("src");
  f.host.selected[1] = t.Path("dst");
  f.settings.Uebergeordneterorder = false;
  f.main.Archivbit = false;
  t.MakeFolder("dst");
  // Files in a chain of folders, so that they are copied in this order.
  t.Write("src/1.txt", "first");
  t.Write("src/d/2.bin", std::string(100000, 'a'));
  t.Write("src/d/e/3.bin", std::string(100000, 'b'));
  bool changed = false;
  f.host.onProcessEvents = [&] {
    // The first file's transfer has begun: the later ones change now.
    if (changed || f.host.panels[1] != "1.txt") return;
    changed = true;
    Append(t.Path("src/d/2.bin"), "grown");
    Overwrite(t.Path("src/d/e/3.bin"), std::string(100000, 'c'));
  };
  Kopierenbutclick(f.ctx);
  ASSERT_TRUE(changed);
  EXPECT_EQ(t.Read("dst/1.txt"), "first");
  EXPECT_EQ(t.Read("dst/d/2.bin"), std::string(100000, 'a') + "grown");
  EXPECT_EQ(t.Read("dst/d/e/3.bin"), std::string(100000, 'c'));
  EXPECT_EQ(f.ctx.Fehler, 0u);
}

// A change between the copy and the archive reset: the bit stays set, since the
// version now in the source was never copied, and the next archive-only run copies it.
// The detailed log says so instead of telling of a reset.
TEST(ChangingSource, ChangeBetweenTheCopyAndTheArchiveResetKeepsTheBitSet) {
  test::TempTree t;
  if (!test::UserXattrsWork(t.Root())) GTEST_SKIP() << "no user xattrs here";
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    std::string after;
  };
  const Case cases[] = {
      {"grows", [](const std::string& p) { Append(p, "+"); }, "version 1+"},
      {"rewritten with as many bytes", [](const std::string& p) { Overwrite(p, "version 2"); },
       "version 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempTree tree;
    const std::string source = tree.Write("src/a.txt", "version 1", 1700000000);
    tree.Write("src/b.txt", "steady", 1700000000);
    tree.MakeFolder("dst");
    const auto run = [&](bool changeIt) {
      ChangingSourceFs fs;
      test::EngineFixture f(fs);
      f.host.selected[0] = tree.Path("src");
      f.host.selected[1] = tree.Path("dst");
      f.settings.Uebergeordneterorder = false;
      f.main.Archivbit = f.settings.Archvbit = true;
      f.main.Logfileerstellen1 = true;
      f.main.Shortformat = false;  // the detailed log
      fs.changing = source;
      if (changeIt) fs.beforeReset = [&] { c.change(source); };
      Kopierenbutclick(f.ctx);
      EXPECT_EQ(f.ctx.Fehler, 0u);
      if (changeIt) {
        EXPECT_EQ(f.LinesStartingWith("Archivattribut wird zurückgesetzt bei " + source), 0);
        EXPECT_TRUE(f.Logged("Archivattribut bleibt gesetzt bei " + source +
                             ": seit dem Kopieren geändert"));
        EXPECT_EQ(
            f.LinesStartingWith("Archivattribut wird zurückgesetzt bei " + tree.Path("src/b.txt")),
            1);
      }
      return f.LinesStartingWith("Kopiert wird ");
    };
    EXPECT_EQ(run(true), 2);
    std::uint32_t bits = 0;
    ASSERT_FALSE(platform::RealFileSystem().ReadAttributes(source, bits));
    EXPECT_EQ(bits & platform::kArchive, std::uint32_t{platform::kArchive});
    ASSERT_FALSE(platform::RealFileSystem().ReadAttributes(tree.Path("src/b.txt"), bits));
    EXPECT_EQ(bits & platform::kArchive, 0u);
    EXPECT_EQ(tree.Read("dst/a.txt"), "version 1");
    EXPECT_EQ(run(false), 1);
    EXPECT_EQ(tree.Read("dst/a.txt"), c.after);
    EXPECT_EQ(run(false), 0);
  }
}

}  // namespace
}  // namespace zw
