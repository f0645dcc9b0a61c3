// The scan over a file system that allows concurrent calls walks both trees on worker
// threads and replays the walks; everything a run can observe must be what walks of
// their own, one after another, give.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/run_driver.h"
#include "engine/scan.h"
#include "support/forwarding_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using platform::DirEntry;
using platform::DosBits;
using test::EngineFixture;
using test::TempTree;

// Whether the scan read the DOS bits into the table.
DosBits DosBitsOf(const FileTable& table) {
  return table.HoldsDosBits() ? DosBits::Read : DosBits::Skip;
}

// The real file system, either taken as sequential or as concurrent, with folders
// whose enumeration fails (any folder whose path contains failFragment) and with the
// DOS bits really left out when asked to (system and archive cleared, hidden only
// for a leading dot), as the POSIX side does. Stateless apart from atomics, so it may
// be called from several threads.
class ScanFileSystem : public test::ForwardingFileSystem {
 public:
  ScanFileSystem(bool concurrent, std::string failFragment = {})
      : concurrent_(concurrent), fail_(std::move(failFragment)) {}

  bool SupportsConcurrentCalls() const override { return concurrent_; }
  std::error_code ForEachEntry(const std::string& folder, DosBits dosBits,
                               const std::function<void(const DirEntry&)>& visit) override {
    (dosBits == DosBits::Skip ? skipped : read).fetch_add(1);
    if (!fail_.empty() && folder.find(fail_) != std::string::npos)
      return std::make_error_code(std::errc::permission_denied);
    return inner_.ForEachEntry(folder, DosBits::Read, [&](const DirEntry& e) {
      if (dosBits == DosBits::Read) return visit(e);
      DirEntry lean = e;
      lean.attributes &= ~std::uint32_t{platform::kSystem | platform::kArchive | platform::kHidden};
      if (e.name.starts_with('.')) lean.attributes |= platform::kHidden;
      visit(lean);
    });
  }

  std::atomic<int> read{0}, skipped{0};  // enumerations with and without DOS bits

 private:
  bool concurrent_;
  std::string fail_;
};

// A source and a destination tree of some thousand files in nested folders, names of
// several kinds, so that patterns, the 1000-steps and the marks all come into play.
struct GeneratedTrees {
  TempTree tree;
  GeneratedTrees() {
    const char* const kinds[] = {"a%d.txt", "b%d.doc", "A%d.TXT", "c%d.tmp", ".h%d.txt"};
    for (int folder = 0; folder < 12; ++folder) {
      const std::string dir =
          "f" + std::to_string(folder % 4) + "/g" + std::to_string(folder) + "/";
      for (int i = 0; i < 260; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, kinds[i % 5], i);
        tree.Write("src/" + dir + name, "s", 1700000000 + i);
        if (i % 3 != 0) tree.Write("dst/" + dir + name, "dd", 1600000000 + i);
      }
    }
    tree.Write("src/top.txt");
    tree.MakeFolder("dst/empty");
  }
};

// Everything of a scan that a run can observe afterwards or during it.
struct ScanResult {
  std::vector<std::string> source, dest;  // path, size, time, attributes, mark per entry
  std::vector<std::string> status;
  std::vector<Rgb> colors;
  int polls = 0;
  bool sourceComplete = false, destComplete = false, aborted = false;
  bool operator==(const ScanResult&) const = default;
};

std::vector<std::string> Rows(const FileTable& t) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < t.Count(); ++i)
    rows.push_back(std::string(t.RecordedPath(i)) + '|' + std::to_string(t.Size(i)) + '|' +
                   std::to_string(t.Time(i)) + '|' + std::to_string(t.Attributes(i)) + '|' +
                   std::to_string(static_cast<int>(t.MarkOf(i))));
  return rows;
}

struct ScanCase {
  const char* filter;
  bool negate;
  int abortAtPoll;  // 0: no abort
  bool includeHidden;
};

ScanResult RunScan(const GeneratedTrees& trees, const ScanCase& c, bool concurrent,
                   const std::string& failFragment = {}) {
  ScanFileSystem fs(concurrent, failFragment);
  EngineFixture f(fs);
  f.state.CreateParentFolder = false;
  f.state.IncludeHidden = c.includeHidden;
  // Each look at the clock is 0.3 s later, so the half-second rule polls before
  // every other folder.
  f.ctx.now = [&f] { return f.clock += 0.3 / 86400.0; };
  f.host.onProcessEvents = [&] {
    if (f.host.eventPolls == c.abortAtPoll) Abbrechenbutclick(f.ctx);
  };
  ScanTrees(f.ctx, trees.tree.Path("src"), trees.tree.Path("dst"), c.filter, c.negate, true);
  return {Rows(f.state.SourceFiles), Rows(f.state.DestFiles), f.host.StatusHistory(),
          f.host.statusColors,       f.host.eventPolls,       f.state.SourceScanComplete,
          f.state.DestScanComplete,  f.state.AbortRequested};
}

TEST(ConcurrentScan, GivesWhatSequentialWalksGive) {
  const GeneratedTrees trees;
  const ScanCase cases[] = {
      {"*.txt;b*;*.DOC", false, 0, true},
      {"*.*", false, 0, false},
      {"*.tmp;a1*", true, 0, true},
      {"*.txt;;?1*", false, 0, false},
      // Aborts in the first source scan, in a later one and in the negated filter's
      // full scans.
      {"*.txt;b*", false, 2, true},
      {"*.txt;b*", false, 9, true},
      {"*.tmp", true, 3, true},
  };
  for (const ScanCase& c : cases) {
    const ScanResult sequential = RunScan(trees, c, false);
    const ScanResult concurrent = RunScan(trees, c, true);
    if (c.abortAtPoll == 0) {
      EXPECT_GT(sequential.source.size(), 1000u) << c.filter;
    }
    EXPECT_EQ(concurrent, sequential)
        << c.filter << " negate " << c.negate << " abort " << c.abortAtPoll;
    EXPECT_EQ(concurrent.aborted, c.abortAtPoll != 0) << c.filter;
  }
}

TEST(ConcurrentScan, AnUnreadableFolderMarksItsSideIncomplete) {
  const GeneratedTrees trees;
  for (const char* fragment : {"src/f1/", "dst/f2/g6", "/g"}) {
    const ScanCase c{"*.txt;b*", false, 0, true};
    const ScanResult sequential = RunScan(trees, c, false, fragment);
    const ScanResult concurrent = RunScan(trees, c, true, fragment);
    EXPECT_EQ(concurrent, sequential) << fragment;
    const std::string f = fragment;
    EXPECT_EQ(concurrent.sourceComplete, f.find("src") == std::string::npos && f != "/g") << f;
    EXPECT_EQ(concurrent.destComplete, f.find("dst") == std::string::npos && f != "/g") << f;
  }
}

TEST(ConcurrentScan, ASourceThatVanishedIsIncompleteAMissingDestinationEmpty) {
  TempTree tree;
  tree.Write("src/a.txt");
  for (bool concurrent : {false, true}) {
    ScanFileSystem fs(concurrent);
    EngineFixture f(fs);
    f.state.CreateParentFolder = false;
    ScanTrees(f.ctx, tree.Path("gone"), tree.Path("none"), "*.*", false, true);
    EXPECT_FALSE(f.state.SourceScanComplete) << concurrent;
    EXPECT_TRUE(f.state.DestScanComplete) << concurrent;
    EXPECT_EQ(f.state.SourceFiles.Count() + f.state.DestFiles.Count(), 0u);
  }
}

// The DOS bits from extended attributes cost a read per entry; each side reads them
// only when an option at scan time needs them.
TEST(ScanDosBits, ReadOnlyWhereAnOptionNeedsThem) {
  const struct {
    const char* what;
    bool verbose, includeSystem, includeHidden, archiveOnly, archiveReset;
    DosBits source, dest;
  } cases[] = {
      {"nothing needs them", false, true, true, false, false, DosBits::Skip, DosBits::Skip},
      {"long log", true, true, true, false, false, DosBits::Read, DosBits::Read},
      {"system files left out", false, false, true, false, false, DosBits::Read, DosBits::Skip},
      {"hidden files left out", false, true, false, false, false, DosBits::Read, DosBits::Skip},
      {"archive-only rule", false, true, true, true, false, DosBits::Read, DosBits::Skip},
      {"archive reset", false, true, true, false, true, DosBits::Read, DosBits::Skip},
  };
  TempTree tree;
  tree.Write("src/sub/a.txt");
  tree.Write("dst/sub/a.txt");
  for (const auto& c : cases) {
    for (bool concurrent : {false, true}) {
      ScanFileSystem fs(concurrent);
      EngineFixture f(fs);
      f.state.CreateParentFolder = false;
      f.ctx.options.live.log = true;
      f.ctx.options.live.shortLog = !c.verbose;
      f.state.IncludeSystem = c.includeSystem;
      f.state.IncludeHidden = c.includeHidden;
      f.ctx.options.onlyArchiveBitSet = c.archiveOnly;
      f.ctx.options.live.resetArchiveBit = c.archiveReset;
      ScanTrees(f.ctx, tree.Path("src"), tree.Path("dst"), "*.*", false, true);
      EXPECT_EQ(DosBitsOf(f.ctx.state.SourceFiles), c.source) << c.what;
      EXPECT_EQ(DosBitsOf(f.ctx.state.DestFiles), c.dest) << c.what;
      const int expectSkipped =
          (c.source == DosBits::Skip ? 2 : 0) + (c.dest == DosBits::Skip ? 2 : 0);
      EXPECT_EQ(fs.skipped.load(), expectSkipped) << c.what;
      EXPECT_EQ(fs.read.load(), 4 - expectSkipped) << c.what;
    }
  }
}

// A whole run whose long log or archive reset is ticked while the scan runs, after the
// scan decided to leave the DOS bits out: the dump still shows every letter and the
// reset keeps the system bit, as when the box was ticked from the start.
TEST(ScanDosBits, OptionsTickedDuringTheScanStillSeeEveryBit) {
  for (const bool tickLog : {true, false}) {
    std::vector<std::string> logs[2];
    std::uint32_t sourceAttrs[2] = {};
    for (const bool tickedLate : {false, true}) {
      TempTree tree;
      // A fixed time, so that the two runs' dumps cannot differ by a second boundary.
      const std::string file = tree.Write("src/a.txt", "x", 1700000000);
      tree.MakeFolder("dst");
      if (platform::RealFileSystem().WriteAttributes(file, platform::kSystem | platform::kArchive))
        GTEST_SKIP() << "no user extended attributes here";
      ScanFileSystem fs(true);
      EngineFixture f(fs);
      f.settings.Uebergeordneterorder = false;
      f.host.selected[0] = tree.Path("src");
      f.host.selected[1] = tree.Path("dst");
      f.main.Logfileerstellen1 = true;
      f.main.Optionen = 4;  // every file
      // System and hidden files taken, so that only the log or the reset needs the bits.
      f.settings.System = f.settings.Hidden = true;
      f.main.Archivbit = false;
      f.main.Shortformat = !(tickLog && !tickedLate);
      f.settings.Archvbit = !tickLog && !tickedLate;
      f.host.onProcessEvents = [&] {
        if (!tickedLate) return;
        if (tickLog)
          f.ctx.options.live.shortLog = false;
        else
          f.ctx.options.live.resetArchiveBit = true;
      };
      Kopierenbutclick(f.ctx);
      // Left out by the scan when ticked late; the dump then reads them all.
      EXPECT_EQ(DosBitsOf(f.ctx.state.SourceFiles),
                tickedLate && !tickLog ? DosBits::Skip : DosBits::Read);
      EXPECT_EQ(f.ctx.Fehler, 0u);
      EXPECT_EQ(f.ctx.Copied, 1u);
      // From the dump on, with the tree's own folder taken out.
      const std::vector<std::string> lines = f.Lines();
      const auto dump = std::find(lines.begin(), lines.end(), "\r\nSourcedateien\r\n");
      EXPECT_EQ(dump == lines.end(), !tickLog);
      for (auto line = dump; line != lines.end(); ++line) {
        std::string text = *line;
        for (std::size_t at; (at = text.find(tree.Root())) != std::string::npos;)
          text.replace(at, tree.Root().size(), "<root>/");
        logs[tickedLate].push_back(text);
      }
      ASSERT_FALSE(platform::RealFileSystem().ReadAttributes(file, sourceAttrs[tickedLate]));
    }
    if (tickLog) {
      EXPECT_EQ(logs[1], logs[0]);
    } else {
      EXPECT_EQ(sourceAttrs[1] & 39u, std::uint32_t{platform::kSystem});
      EXPECT_EQ(sourceAttrs[1], sourceAttrs[0]);
    }
  }
}

}  // namespace
}  // namespace zw
