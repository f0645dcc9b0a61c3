#include "engine/scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::EngineFixture;
using test::TempTree;

std::vector<std::string> Paths(const FileTable& table) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < table.Count(); ++i) out.emplace_back(table.Path(i));
  return out;
}

// The paths of the entries taken, and of those the attribute options left out (which
// the table keeps, marked, as counterparts for the deletion pass).
std::vector<std::string> TakenPaths(const FileTable& table,
                                    FileTable::Mark mark = FileTable::Mark::None) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < table.Count(); ++i)
    if (table.MarkOf(i) == mark) out.emplace_back(table.RecordedPath(i));
  std::sort(out.begin(), out.end());
  return out;
}

long Occurrences(const std::vector<std::string>& texts, const std::string& text) {
  return std::count(texts.begin(), texts.end(), text);
}

// Source and destination folders of one test, and a fixture without the target
// folder options so that the roots are the chosen folders.
struct ScanFixture : EngineFixture {
  TempTree tree;
  std::string src = tree.MakeFolder("src") + "/";
  std::string dst = tree.MakeFolder("dst") + "/";

  ScanFixture() { state.CreateParentFolder = false; }
  void WriteBoth(const std::string& relative) {
    tree.Write("src/" + relative);
    tree.Write("dst/" + relative);
  }
  void Scan(const std::string& filter, bool negate = false) {
    ScanTrees(ctx, src, dst, filter, negate, true);
  }
};

TEST(SplitFilterList, KeepsPatternsAsWrittenInOrder) {
  const struct {
    const char* text;
    std::vector<std::string> patterns;
  } cases[] = {
      {"*.txt;*.doc", {"*.txt", "*.doc"}},
      {"*.txt;", {"*.txt"}},
      {";*.txt", {"", "*.txt"}},
      {"*.txt;;*.doc", {"*.txt", "", "*.doc"}},
      {" *.txt ; a?", {" *.txt ", " a?"}},
      {"", {}},
      {";", {""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> patterns{"stale"};
    SplitFilterList(c.text, patterns);
    EXPECT_EQ(patterns, c.patterns) << '"' << c.text << '"';
  }
}

// Which files each filter records, in table order, on both sides. Every folder holds
// at most one match per pattern, so the order does not depend on the enumeration.
TEST(ScanTrees, RecordsMatchesPatternByPatternOnBothSides) {
  const struct {
    const char* filter;
    std::vector<std::string> files;
    std::vector<std::string> table;
  } cases[] = {
      {"*.txt;*.doc",
       {"a.txt", "b.doc", "sub/c.txt", "sub/d.doc", "sub/deep/e.txt"},
       {"a.txt", "sub/c.txt", "sub/deep/e.txt", "b.doc", "sub/d.doc"}},
      // A file that several patterns match is one entry, where the first put it.
      {"*.txt;a*", {"abc.txt", "zz.doc"}, {"abc.txt"}},
      {"*.jpg;*.JPG", {"a.jpg", "sub/b.JPG", "c.txt"}, {"a.jpg", "sub/b.JPG"}},
      {"*.txt;a*;*.txt", {"abc.txt", "sub/ab.doc"}, {"abc.txt", "sub/ab.doc"}},
      {"*.TXT", {"a.txt", "b.doc"}, {"a.txt"}},
      {" *.txt", {" x.txt", "y.txt"}, {" x.txt"}},
      {"*.txt;;*.doc", {"a.txt", "b.doc"}, {"a.txt", "b.doc"}},
      {"*.*", {"noext", "sub/x.y"}, {"noext", "sub/x.y"}},
  };
  for (const auto& c : cases) {
    ScanFixture f;
    for (const auto& file : c.files) f.WriteBoth(file);
    f.Scan(c.filter);
    EXPECT_EQ(Paths(f.state.SourceFiles), c.table) << c.filter;
    EXPECT_EQ(Paths(f.state.DestFiles), c.table) << c.filter;
    EXPECT_TRUE(f.state.SourceScanComplete && f.state.DestScanComplete);
  }
}

TEST(ScanTrees, RecordsSizeTimeAndAttributes) {
  ScanFixture f;
  f.tree.Write("src/a.txt", "12345", 1'700'000'000, 250'000'000);
  f.Scan("*.*");
  ASSERT_EQ(f.state.SourceFiles.Count(), 1u);
  EXPECT_EQ(f.state.SourceFiles.Size(0), 5);
  EXPECT_DOUBLE_EQ(f.state.SourceFiles.Time(0), DateTimeFromFileTime(1'700'000'000, 250'000'000));
  EXPECT_EQ(f.state.SourceFiles.Attributes(0) & (platform::kReadOnly | platform::kDirectory), 0u);
}

TEST(ScanTrees, AttributeSelectionAppliesToTheSourceOnly) {
  const struct {
    bool hidden, readOnly;
    std::vector<std::string> source, leftOut;
  } cases[] = {
      {false, false, {".h/normal.txt", "plain.txt"}, {".dot.txt", "ro.txt"}},
      {true, false, {".dot.txt", ".h/normal.txt", "plain.txt"}, {"ro.txt"}},
      {false, true, {".h/normal.txt", "plain.txt", "ro.txt"}, {".dot.txt"}},
  };
  for (const auto& c : cases) {
    ScanFixture f;
    for (const char* file : {"plain.txt", ".dot.txt", "ro.txt", ".h/normal.txt"}) f.WriteBoth(file);
    f.tree.SetReadOnly("src/ro.txt", true);
    f.tree.SetReadOnly("dst/ro.txt", true);
    f.state.IncludeHidden = c.hidden;
    f.state.IncludeReadOnly = c.readOnly;
    f.Scan("*.txt");
    EXPECT_EQ(TakenPaths(f.state.SourceFiles), c.source) << c.hidden << c.readOnly;
    EXPECT_EQ(TakenPaths(f.state.SourceFiles, FileTable::Mark::Attribute), c.leftOut);
    EXPECT_EQ(f.state.SourceFiles.Count(), 4u);
    EXPECT_EQ(TakenPaths(f.state.DestFiles),
              (std::vector<std::string>{".dot.txt", ".h/normal.txt", "plain.txt", "ro.txt"}));
  }
}

TEST(ScanTrees, SystemAndHiddenBitsOfTheDosAttributeAreHonoured) {
  ScanFixture f;
  f.WriteBoth("sys.txt");
  f.WriteBoth("hid.txt");
  f.WriteBoth("plain.txt");
  auto& fs = platform::RealFileSystem();
  if (fs.WriteAttributes(f.src + "sys.txt", platform::kSystem | platform::kArchive) ||
      fs.WriteAttributes(f.src + "hid.txt", platform::kHidden | platform::kArchive))
    GTEST_SKIP() << "no user extended attributes here";
  f.Scan("*.*");
  EXPECT_EQ(TakenPaths(f.state.SourceFiles), std::vector<std::string>{"plain.txt"});
  EXPECT_EQ(TakenPaths(f.state.SourceFiles, FileTable::Mark::Attribute),
            (std::vector<std::string>{"hid.txt", "sys.txt"}));
  f.state.IncludeSystem = true;
  f.state.IncludeHidden = true;
  f.Scan("*.*");
  EXPECT_EQ(f.state.SourceFiles.Count(), 3u);
}

TEST(ScanTrees, NegatedFilterMarksMatchesOnBothSides) {
  ScanFixture f;
  for (const char* file : {"a.txt", "b.tmp", "sub/c.tmp", "sub/keep.doc"}) f.WriteBoth(file);
  f.Scan("*.tmp;b*", true);
  for (const FileTable* table : {&f.state.SourceFiles, &f.state.DestFiles}) {
    ASSERT_EQ(table->Count(), 4u);
    std::vector<std::string> unmarked;
    for (std::size_t i = 0; i < table->Count(); ++i) {
      if (table->IsMarked(i)) {
        EXPECT_EQ(table->Path(i), ".");
        EXPECT_EQ(table->MarkOf(i), FileTable::Mark::Scan);
        EXPECT_TRUE(table->RecordedPath(i).ends_with(".tmp"));
      } else {
        unmarked.emplace_back(table->Path(i));
      }
    }
    std::sort(unmarked.begin(), unmarked.end());
    EXPECT_EQ(unmarked, (std::vector<std::string>{"a.txt", "sub/keep.doc"}));
  }
  EXPECT_TRUE(f.state.MarkMode);
  // Only the full scans show progress; the marking scans do not.
  const auto& history = f.host.StatusHistory();
  EXPECT_EQ(Occurrences(history, "0 Quelldateien gescannt"), 1);
  EXPECT_EQ(Occurrences(history, "0 Zieldateien gescannt"), 1);
  EXPECT_EQ(Occurrences(history, "4 Quelldateien gefunden"), 2);
}

TEST(ScanTrees, StatusTextsColoursAndPollsFollowThePatterns) {
  ScanFixture f;
  for (int i = 0; i < 1001; ++i) f.tree.Write("src/f" + std::to_string(i) + ".a");
  f.Scan("*.a;*.b");
  const std::vector<std::string> expected{
      "0 Quelldateien gescannt", "1000 Quelldateien gescannt", "1001 Quelldateien gefunden",
      "0 Zieldateien gefunden",  "1001 Quelldateien gefunden", "0 Zieldateien gefunden"};
  EXPECT_EQ(f.host.StatusHistory(), expected);
  EXPECT_EQ(f.host.statusColors, (std::vector<Rgb>{kDarkRed, kDarkGreen, kDarkRed, kDarkGreen}));
  // The clock stands still: the first folder visit polls (the remembered time starts
  // at 0), then the two "gescannt" steps and two polls per pattern.
  EXPECT_EQ(f.host.eventPolls, 1 + 2 + 2 * 2);
}

TEST(ScanTrees, FolderVisitsPollOnlyAfterHalfASecond) {
  const struct {
    double secondsPerClockRead;
    int folderPolls;
  } cases[] = {{0.4, 1}, {0.6, 5}};
  for (const auto& c : cases) {
    ScanFixture f;
    for (const char* folder : {"src/a", "src/b", "src/b/c", "src/d"}) f.tree.MakeFolder(folder);
    f.ctx.now = [&f, &c] { return f.clock += c.secondsPerClockRead / 86400.0; };
    const PerFileStep none = [](const ScanEntry&) {};
    EXPECT_EQ(ScanTree(f.ctx, f.src, "*.*", none), WalkOutcome::Complete);
    EXPECT_EQ(f.host.eventPolls, c.folderPolls) << c.secondsPerClockRead;
  }
}

// Abort set at a folder visit in the middle of a block: the entries up to the next
// multiple of 1000 are still recorded, none after it, the source traversal runs to
// its end showing the frozen count, and the destination is not scanned.
TEST(ScanTrees, AbortStopsRecordingAtTheNextThousand) {
  ScanFixture f;
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < 700; ++i)
      f.tree.Write("src/s" + std::to_string(d) + "/f" + std::to_string(i));
  f.tree.Write("dst/not-scanned");
  f.ctx.now = [&f] { return f.clock += 1.0 / 86400.0; };
  f.host.onProcessEvents = [&f] {
    if (f.state.SourceFiles.Count() >= 500) f.state.AbortRequested = true;
  };
  f.Scan("*.*");
  EXPECT_EQ(f.state.SourceFiles.Count(), 1000u);
  EXPECT_EQ(f.state.DestFiles.Count(), 0u);
  const auto& history = f.host.StatusHistory();
  EXPECT_EQ(Occurrences(history, "1000 Quelldateien gescannt"), 2100 - 1000);
  EXPECT_EQ(history.back(), "1000 Quelldateien gefunden");
  EXPECT_EQ(f.host.statusColors, std::vector<Rgb>{kDarkRed});
}

TEST(ScanTrees, DestinationScanWalksTheRunsDateFolderOnly) {
  ScanFixture f;
  f.state.CreateDateFolder = true;  // clock: 2024-06-01
  f.tree.Write("dst/2024-05-31/sub/a.txt");
  f.tree.Write("dst/2024-06-01/sub/b.txt");
  f.tree.Write("dst/loose.txt");
  f.Scan("*.*");
  EXPECT_EQ(f.state.DestRoot, f.dst + "2024-06-01/");
  EXPECT_EQ(Paths(f.state.DestFiles), std::vector<std::string>{"sub/b.txt"});
}

// A new date folder is an empty destination; a vanished source is no empty source.
TEST(ScanTrees, MissingRootIsCompleteOnlyOnTheDestinationSide) {
  ScanFixture f;
  f.state.CreateDateFolder = true;
  f.tree.Write("src/a.txt");
  f.Scan("*.*");
  EXPECT_EQ(f.state.DestFiles.Count(), 0u);
  EXPECT_TRUE(f.state.SourceScanComplete);
  EXPECT_TRUE(f.state.DestScanComplete);
  ScanTrees(f.ctx, f.tree.Path("gone"), f.dst, "*.*", false, true);
  EXPECT_FALSE(f.state.SourceScanComplete);
  EXPECT_TRUE(f.state.DestScanComplete);
}

TEST(ScanTrees, ParentFolderMakesPathsBeginWithTheSourceName) {
  ScanFixture f;
  f.state.CreateParentFolder = true;
  f.tree.Write("src/Fotos/a.jpg");
  ScanTrees(f.ctx, f.src + "Fotos", f.dst, "*.*", false, true);
  EXPECT_EQ(f.state.SourceRoot, f.src);
  EXPECT_EQ(Paths(f.state.SourceFiles), std::vector<std::string>{"Fotos/a.jpg"});
}

// A folder that cannot be read contributes nothing and raises no message, but the
// side's scan is recorded as incomplete; the rest of the tree is still scanned.
TEST(ScanTrees, UnreadableFolderMakesOnlyItsSideIncomplete) {
  for (const char* side : {"src", "dst"}) {
    test::FaultInjectingFileSystem fs;
    test::TempTree tree;
    EngineFixture f(fs);
    f.state.CreateParentFolder = false;
    for (const char* file : {"a.txt", "locked/b.txt", "open/c.txt"}) {
      tree.Write(std::string("src/") + file);
      tree.Write(std::string("dst/") + file);
    }
    fs.Fail(test::FsOp::Enumerate, std::make_error_code(std::errc::permission_denied),
            test::PathContains(std::string(side) + "/locked"));
    ScanTrees(f.ctx, tree.Path("src"), tree.Path("dst"), "*.txt", false, true);
    const bool source = std::string(side) == "src";
    EXPECT_EQ(f.state.SourceScanComplete, !source);
    EXPECT_EQ(f.state.DestScanComplete, source);
    EXPECT_EQ(f.state.SourceFiles.Count(), source ? 2u : 3u);
    EXPECT_EQ(f.state.DestFiles.Count(), source ? 3u : 2u);
    EXPECT_TRUE(f.host.errors.empty());
  }
}

// Links are listed with their own size and never descended into; FIFOs are marked as
// special files, which no table takes in; a chosen folder that is itself a link is
// followed.
TEST(ScanTree, ListsLinksAsFilesAndMarksSpecialFiles) {
  ScanFixture f;
  f.tree.Write("outside/secret.txt", "0123456789");
  f.tree.Write("real/a.txt");
  ASSERT_EQ(::symlink(f.tree.Path("outside").c_str(), f.tree.Path("real/dirlink").c_str()), 0);
  ASSERT_EQ(
      ::symlink(f.tree.Path("outside/secret.txt").c_str(), f.tree.Path("real/filelink").c_str()),
      0);
  ASSERT_EQ(::mkfifo(f.tree.Path("real/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(f.tree.Path("real").c_str(), f.tree.Path("chosen").c_str()), 0);

  std::vector<std::pair<std::string, std::int64_t>> seen;
  std::vector<std::string> special;
  const PerFileStep collect = [&](const ScanEntry& e) {
    EXPECT_TRUE(e.path.ends_with(e.name)) << e.path;
    if (e.attributes & platform::kSpecialFile)
      special.emplace_back(e.name);
    else
      seen.emplace_back(e.path, e.size);
  };
  EXPECT_EQ(ScanTree(f.ctx, f.tree.Path("chosen"), "*.*", collect), WalkOutcome::Complete);
  std::sort(seen.begin(), seen.end());
  const std::string base = f.tree.Path("chosen/");
  EXPECT_EQ(special, std::vector<std::string>{"fifo"});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, base + "a.txt");
  EXPECT_EQ(seen[1], std::make_pair(base + "dirlink", std::int64_t(f.tree.Path("outside").size())));
  EXPECT_EQ(seen[2], std::make_pair(base + "filelink",
                                    std::int64_t(f.tree.Path("outside/secret.txt").size())));
}

// Within a folder its files come first, then each subfolder with everything below it.
TEST(ScanTree, VisitsDepthFirstWithFilesBeforeSubfolders) {
  ScanFixture f;
  for (const char* file : {"src/x/y/deep", "src/x/mid", "src/top", "src/z/last"})
    f.tree.Write(file);
  std::vector<std::string> order;
  const PerFileStep collect = [&](const ScanEntry& e) {
    order.emplace_back(e.path.substr(f.src.size()));
  };
  ScanTree(f.ctx, f.src, "*", collect);
  // x and z may come in either order, each with everything below it.
  const std::vector<std::string> xFirst{"top", "x/mid", "x/y/deep", "z/last"};
  const std::vector<std::string> zFirst{"top", "z/last", "x/mid", "x/y/deep"};
  EXPECT_TRUE(order == xFirst || order == zFirst) << testing::PrintToString(order);
}

// An in-memory chain of folders far deeper than any recursion could go.
class DeepChain : public platform::FileSystem {
 public:
  static constexpr int kDepth = 10'000;
  std::error_code ForEachEntry(
      const std::string& folder, platform::DosBits,
      const std::function<void(const platform::DirEntry&)>& visit) override {
    const std::size_t depth = (folder.size() - 1) / 2;  // "/" then "d/" per level
    platform::DirEntry e;
    if (depth < kDepth) {
      e.name = "d";
      e.kind = platform::EntryKind::Directory;
      e.attributes = platform::kDirectory;
    } else {
      e.name = "leaf";
    }
    visit(e);
    return {};
  }
  std::error_code ReadAttributes(const std::string&, std::uint32_t&) override {
    return Unsupported();
  }
  std::error_code WriteAttributes(const std::string&, std::uint32_t) override {
    return Unsupported();
  }
  std::error_code CopyFile(const std::string&, const std::string&,
                           platform::IfReadOnly /*ifReadOnly*/) override {
    return Unsupported();
  }
  std::error_code MoveFile(const std::string&, const std::string&,
                           platform::IfReadOnly /*ifReadOnly*/,
                           platform::MovedSource* /*deferred*/) override {
    return Unsupported();
  }
  std::error_code DeleteFile(const std::string&, platform::IfReadOnly /*ifReadOnly*/) override {
    return Unsupported();
  }
  std::error_code RemoveFolder(const std::string&) override { return Unsupported(); }
  std::error_code CreateFolders(const std::string&) override { return Unsupported(); }
  bool FolderExists(const std::string&) override { return true; }
  bool FileExists(const std::string&) override { return false; }

 private:
  static std::error_code Unsupported() { return std::make_error_code(std::errc::not_supported); }
};

TEST(ScanTree, WalksAChainOfTenThousandFolders) {
  DeepChain fs;
  EngineFixture f(fs);
  std::vector<std::string> found;
  const PerFileStep collect = [&](const ScanEntry& e) { found.emplace_back(e.path); };
  EXPECT_EQ(ScanTree(f.ctx, "/", "*.*", collect), WalkOutcome::Complete);
  std::string expected = "/";
  for (int i = 0; i < DeepChain::kDepth; ++i) expected += "d/";
  EXPECT_EQ(found, std::vector<std::string>{expected + "leaf"});
}

TEST(SecondsSinceLastVisit, MeasuresFromThePreviousCall) {
  EngineFixture f;
  EXPECT_GT(SecondsSinceLastVisit(f.ctx), 1e9);
  f.clock += 2.0 / 86400.0;
  EXPECT_NEAR(SecondsSinceLastVisit(f.ctx), 2.0, 1e-3);
  EXPECT_NEAR(SecondsSinceLastVisit(f.ctx), 0.0, 1e-9);
}

}  // namespace
}  // namespace zw
