// Whole runs over trees built to break a synchronisation tool: folder chains deeper
// and paths longer than the system's path limit, names no shell or log would like,
// symbolic links in loops and out of the trees, FIFOs and device nodes, and a folder
// of 100,000 files. Each run must end, report what it could not do, and touch
// nothing outside its two folders: a folder "outside" beside them, which links point
// into, is compared entry by entry before and after.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/text_encoding.h"
#include "engine/run_driver.h"
#include "engine_fixture.h"
#include "support/deep_chain.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw {
namespace {

using test::MakeChain;
using test::ReadChainFile;
using test::SnapshotTree;
using test::TempTree;

constexpr const char* kSkippedDeletion =
    "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";

// Source "src", destination "dst" and a folder "outside" with a few files, all in
// one temporary folder. Copy everything, whatever its archive bit.
struct HostileFixture : test::EngineFixture {
  HostileFixture() {
    t.MakeFolder("src");
    t.MakeFolder("dst");
    t.Write("outside/sentinel.txt", "must stay");
    t.Write("outside/victim.txt", "must stay too");
    t.Write("outside/sub/kept.txt", "kept");
    host.selected[0] = t.Path("src");
    host.selected[1] = t.Path("dst");
    settings.Uebergeordneterorder = false;
    settings.Archvbit = false;
    settings.Hidden = settings.System = true;
    main.Archivbit = false;
    main.Shortformat = true;
    outsideBefore = SnapshotTree(t.Path("outside"));
  }
  ~HostileFixture() {
    // Deep chains are beyond what path-based removal can reach.
    test::RemoveTreeDeep(t.Path("src"));
    test::RemoveTreeDeep(t.Path("dst"));
  }
  void ExpectOutsideUntouched() const { EXPECT_EQ(SnapshotTree(t.Path("outside")), outsideBefore); }
  std::string S(const std::string& rel) const { return t.Path("src/" + rel); }
  std::string D(const std::string& rel) const { return t.Path("dst/" + rel); }

  TempTree t;
  test::TreeSnapshot outsideBefore;
};

// A chain of 10,000 folders and a path of 5,000 bytes made of long names: the files
// within the path limit are copied; of those beyond it, each is either copied
// completely or the run knows that its scan missed something and deletes nothing on
// the other side. The run ends in any case.
TEST(HostileTrees, ChainsDeeperAndPathsLongerThanThePathLimit) {
  struct Case {
    const char* what;
    std::string name;
    int depth;
    std::vector<int> files;
    int reachable;  // levels that lie within the path limit for certain
  };
  const Case cases[] = {
      {"10,000 levels", "d", 10000, {0, 1, 1000, 10000}, 1000},
      {"names of 250 bytes, 5,000 bytes in all", std::string(250, 'n'), 20, {0, 5, 10, 20}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostileFixture f;
    MakeChain(f.t.Path("src"), c.name, c.depth, c.files);
    f.t.Write("dst/orphan.txt", "an orphan, kept when the source scan missed files");
    f.settings.Delziel = true;
    const auto start = std::chrono::steady_clock::now();
    Kopierenbutclick(f.ctx);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));

    EXPECT_FALSE(f.state.Running);
    bool allCopied = true;
    for (int level : c.files) {
      const std::string copied = ReadChainFile(f.t.Path("dst"), c.name, level);
      if (level <= c.reachable) {
        EXPECT_EQ(copied, "level " + std::to_string(level)) << level;
      }
      if (copied.empty()) {
        allCopied = false;
      } else {
        EXPECT_EQ(copied, "level " + std::to_string(level)) << "a partial copy at level " << level;
      }
    }
    if (!allCopied) {
      EXPECT_FALSE(f.state.SourceScanComplete);
      EXPECT_TRUE(f.t.Exists("dst/orphan.txt"));
      EXPECT_EQ(f.LinesStartingWith(kSkippedDeletion), 1);
    }
    EXPECT_EQ(f.ctx.Fehler, 0u);  // nothing that was found failed
    f.ExpectOutsideUntouched();
  }
}

// Names with line breaks, bytes that are not UTF-8, leading dashes, wildcard and
// format characters, blanks only, 255 bytes: each is copied under exactly its name
// with its content, each appears in the log escaped, on a line of its own, and a destination
// orphan of such a name is deleted by its name and no other.
TEST(HostileTrees, NamesOfEveryKindAreCopiedAndDeletedAsTheyAre) {
  HostileFixture f;
  const std::vector<std::string> names = {"line\nbreak.txt",
                                          "carriage\rreturn",
                                          "tab\there",
                                          "-rf",
                                          "--help",
                                          "-",
                                          "caf\xE9.txt",
                                          "\xFF\xFE broken",
                                          "\xC3\x28",
                                          "*",
                                          "?.txt",
                                          "*.*",
                                          "%s%n%x",
                                          "back\\slash",
                                          " ",
                                          "trailing ",
                                          "\xF0\x9F\x93\x81 folder",
                                          std::string(255, 'x'),
                                          "sub\nfolder/-n",
                                          "-sub/\xE9/--",
                                          "a\x01\x1f"};
  for (const std::string& name : names) f.t.Write("src/" + name, "content of " + name);
  const std::string orphan = "orphan\n-rf *";
  f.t.Write("dst/" + orphan, "o");
  f.t.Write("dst/*", "older version");
  f.settings.Delziel = true;
  Kopierenbutclick(f.ctx);

  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.ctx.Copied, names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(f.t.Read("dst/" + name), "content of " + name);
    EXPECT_TRUE(f.Logged("Kopiert wird " + LogName(f.S(name)) + " auf " + LogName(f.D(name))));
  }
  EXPECT_FALSE(f.t.Exists("dst/" + orphan));
  EXPECT_TRUE(f.Logged("Gelöscht wurde " + LogName(f.D(orphan))));
  for (const std::string& line : f.Lines()) EXPECT_TRUE(IsValidUtf8(line)) << line;
  EXPECT_EQ(f.ctx.Deleted, 1u);
  EXPECT_EQ(SnapshotTree(f.t.Path("dst")).size(), SnapshotTree(f.t.Path("src")).size());
  f.ExpectOutsideUntouched();
}

// Links in loops, links out of the tree, dangling links: a copy or a move carries
// each as a link and never reads or writes what it points to; a link at the
// destination where the source has a folder is not a way out of the tree either;
// orphan links are deleted as links.
TEST(HostileTrees, SymbolicLinksNeverLeadOutOfTheTrees) {
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "move" : "copy");
    HostileFixture f;
    const std::string outside = f.t.Path("outside");
    const auto link = [&](const std::string& target, const std::string& at) {
      ASSERT_EQ(::symlink(target.c_str(), f.t.Path(at).c_str()), 0) << at;
    };
    link(".", "src/self");
    link("loop-b", "src/loop-a");
    link("loop-a", "src/loop-b");
    link(outside, "src/out");
    link(outside + "/sentinel.txt", "src/outfile");
    link("nowhere", "src/dangling");
    f.t.Write("src/sub/file.txt", "into sub");
    f.t.Write("src/victim.txt", "replaces the link, not its target");
    link(outside + "/sub", "dst/sub");                   // where the source has a folder
    link(outside + "/victim.txt", "dst/victim.txt");     // where the source has a file
    link(outside + "/sentinel.txt", "dst/orphan-link");  // no counterpart
    link(outside, "dst/orphan-folder-link");
    f.main.Deletecheck = moving;
    f.settings.Delziel = !moving;  // a moving job cannot delete destination orphans too
    Kopierenbutclick(f.ctx);

    f.ExpectOutsideUntouched();
    for (const char* name : {"self", "loop-a", "loop-b", "out", "outfile", "dangling"}) {
      SCOPED_TRACE(name);
      char target[4096] = {};
      ASSERT_GT(::readlink(f.D(name).c_str(), target, sizeof target - 1), 0);  // a link, not a copy
      EXPECT_EQ(f.t.Exists(std::string("src/") + name), !moving);
    }
    EXPECT_EQ(f.t.Read("dst/victim.txt"), "replaces the link, not its target");
    struct stat st {};
    EXPECT_EQ(::lstat(f.D("victim.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(f.t.Exists("dst/orphan-link"), moving);
    EXPECT_EQ(f.t.Exists("dst/orphan-folder-link"), moving);
    // sub/file.txt has no way into the tree but through the link: it fails, is
    // counted, and its source stays.
    EXPECT_EQ(f.ctx.Fehler, 1u);
    EXPECT_TRUE(f.t.Exists("src/sub/file.txt"));
    EXPECT_TRUE(f.Logged("Gelungen? Nein"));
  }
}

// FIFOs and device nodes are neither listed nor opened, on either side; the run ends
// (a FIFO opened for reading would wait for a writer forever). Each of the source's is
// logged once, however many patterns it matches.
TEST(HostileTrees, FifosAndDeviceNodesAreLeftAlone) {
  HostileFixture f;
  ASSERT_EQ(::mkfifo(f.S("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(f.D("orphan-fifo").c_str(), 0600), 0);
  // The numbers of /dev/null: harmless should anything open it.
  const bool haveDevice = ::mknod(f.S("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  f.t.Write("src/plain.txt", "plain");
  f.settings.Delziel = f.settings.Delquelle = true;
  f.main.Filter = "fi*;*.*;de*";

  std::atomic<bool> done{false}, rescued{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 3000 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    // Set free a reader that would otherwise wait for ever.
    rescued = true;
    const int fd = ::open(f.S("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  Kopierenbutclick(f.ctx);
  done = true;
  watchdog.join();

  EXPECT_FALSE(rescued) << "the run waited on the FIFO";
  EXPECT_EQ(f.t.Read("dst/plain.txt"), "plain");
  EXPECT_FALSE(f.t.Exists("dst/fifo"));
  EXPECT_FALSE(f.t.Exists("dst/device"));
  EXPECT_TRUE(f.t.Exists("dst/orphan-fifo"));
  EXPECT_TRUE(f.t.Exists("src/fifo"));
  EXPECT_EQ(f.state.SourceFiles.Count(), 1u);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.LinesStartingWith("Nicht kopiert, da FIFO, Socket oder Gerät: " + f.S("fifo")), 1);
  EXPECT_EQ(f.LinesStartingWith("Nicht kopiert"), haveDevice ? 2 : 1);
  if (!haveDevice) GTEST_SKIP() << "no device node could be made here; the FIFOs were checked";
  EXPECT_TRUE(f.t.Exists("src/device"));
  EXPECT_TRUE(f.Logged("Nicht kopiert, da FIFO, Socket oder Gerät: " + f.S("device")));
}

// 100,000 files in one folder: a test run lists and would copy every one, a real
// run with a narrow filter copies its few, both within seconds.
TEST(HostileTrees, OneFolderOfAHundredThousandFiles) {
  constexpr int kFiles = 100000;
  HostileFixture f;
  {
    const int fd = ::open(f.t.Path("src").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(name, sizeof name, "f%06d.dat", i);
      const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0) << name;
      ::close(file);
    }
    ::close(fd);
  }
  f.settings.Delquelle = f.settings.Delziel = true;
  f.main.Keinergebnisfenster1 = true;

  auto start = std::chrono::steady_clock::now();
  Testbutclick(f.ctx);
  RecordProperty(
      "test_run_seconds",
      std::to_string(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
  EXPECT_EQ(f.state.SourceFiles.Count(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(f.ctx.Copied, static_cast<std::uint32_t>(kFiles));
  EXPECT_EQ(f.ctx.Deleted, 0u);  // every file would be copied, so none is an orphan
  EXPECT_TRUE(SnapshotTree(f.t.Path("dst")).empty());

  f.log.Clear();
  f.main.Filter = "*00.dat";
  start = std::chrono::steady_clock::now();
  Kopierenbutclick(f.ctx);
  RecordProperty(
      "real_run_seconds",
      std::to_string(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
  EXPECT_EQ(f.ctx.Copied, static_cast<std::uint32_t>(kFiles / 100));
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(SnapshotTree(f.t.Path("dst")).size(), static_cast<std::size_t>(kFiles / 100));
  // The filter chose the files the source pass may delete from, so it deletes none.
  EXPECT_EQ(f.ctx.Deleted, 0u);
  f.ExpectOutsideUntouched();
}

}  // namespace
}  // namespace zw
