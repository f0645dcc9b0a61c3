#include "engine/transfer.h"

#include <gtest/gtest.h>

#include "common/error_text.h"
#include "common/text_encoding.h"
#include "engine/copy_pass.h"
#include "engine_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/outside_link.h"
#include "support/plain_files.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::EngineFixture;
using test::TempTree;

constexpr std::time_t kMTime = 1700000000;

struct TransferFixture : EngineFixture {
  TransferFixture() {
    state.SourceRoot = src.Root();
    state.DestRoot = dst.Root();
    ctx.options.live.shortLog = false;
  }
  // Writes a source file, gives it the attributes on disk and records it as scanned.
  std::size_t AddSource(const std::string& rel, std::uint32_t attrs,
                        const std::string& content = "new") {
    src.Write(rel, content, kMTime);
    EXPECT_FALSE(ctx.fs.WriteAttributes(src.Path(rel), attrs));
    state.SourceFiles.Append(rel, static_cast<std::int64_t>(content.size()),
                             DateTimeFromFileTime(kMTime, 0), attrs);
    return state.SourceFiles.Count() - 1;
  }
  std::uint32_t AttrsOnDisk(const std::string& path) {
    std::uint32_t a = 0;
    EXPECT_FALSE(ctx.fs.ReadAttributes(path, a));
    return a & (1 | 2 | 4 | 32);
  }
  TempTree src, dst;
};

TEST(TransferFile, TestRunTouchesNothingYetCountsAndAppends) {
  TransferFixture f;
  const std::size_t j = f.AddSource("sub/deep/a.txt", 33);
  const RowColor color = TransferFile(f.ctx, j, false);
  EXPECT_TRUE(f.dst.List().empty());
  EXPECT_EQ(f.AttrsOnDisk(f.src.Path("sub/deep/a.txt")), 33u);
  EXPECT_EQ(f.ctx.Copied, 1u);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(color, RowColor::RowWouldCopy);
  ASSERT_EQ(f.state.DestFiles.Count(), 1u);
  EXPECT_EQ(f.state.DestFiles.Path(0), "sub/deep/a.txt");
  EXPECT_EQ(f.state.DestFiles.Size(0), 3);
  EXPECT_EQ(f.state.DestFiles.Attributes(0), 33u);
  EXPECT_EQ(f.state.DestFiles.Time(0), f.state.SourceFiles.Time(j));
  EXPECT_EQ(f.Lines(), std::vector<std::string>{"Kopiert würde " + f.src.Path("sub/deep/a.txt") +
                                                " auf " + f.dst.Path("sub/deep/a.txt")});
  EXPECT_EQ(f.host.panels[0], "Kopiert würde");  // Zeit starts at 0: the first text is due
  EXPECT_EQ(f.host.panels[1], "sub/deep/a.txt");
  EXPECT_EQ(f.host.panels[2], " in " + f.dst.Root());
  EXPECT_EQ(f.host.eventPolls, 1);
}

TEST(TransferFile, CopyCreatesFoldersAndResetsTheScannedArchiveBit) {
  TransferFixture f;
  const std::size_t j = f.AddSource("x/y/z/a.txt", 33);  // archive + read-only
  const RowColor color = TransferFile(f.ctx, j, true);
  const std::string s = f.src.Path("x/y/z/a.txt"), d = f.dst.Path("x/y/z/a.txt");
  EXPECT_EQ(f.dst.Read("x/y/z/a.txt"), "new");
  EXPECT_EQ(f.dst.MTime("x/y/z/a.txt"), kMTime);
  EXPECT_EQ(f.AttrsOnDisk(s), 1u);
  EXPECT_EQ(f.AttrsOnDisk(d), 33u);
  const std::vector<std::string> expected = {
      "Kopiert wird " + s + " auf " + d,
      "Gelungen? Ja",
      "Archivattribut wird zurückgesetzt bei " + s + " auf R",
      "Attribute werden gesetzt bei " + d + " auf AR",
  };
  EXPECT_EQ(f.Lines(), expected);
  EXPECT_EQ(color, RowColor::RowCopied);
  EXPECT_EQ(f.ctx.Copied, 1u);
  EXPECT_EQ(f.ctx.Fehler, 0u);
  EXPECT_EQ(f.state.DestFiles.Count(), 1u);
}

TEST(TransferFile, FilesOfOneFolderShareOneExistenceTest) {
  test::FaultInjectingFileSystem fs;
  TransferFixture f;
  RunContext ctx = f.ContextFor(f.host, fs);
  CopyPassState pass;
  for (const char* rel : {"a/1.txt", "a/2.txt", "b/3.txt", "a/4.txt"})
    TransferFile(ctx, f.AddSource(rel, 0), true, pass);
  EXPECT_EQ(f.dst.List(),
            (std::vector<std::string>{"a/", "a/1.txt", "a/2.txt", "a/4.txt", "b/", "b/3.txt"}));
  EXPECT_EQ(fs.Calls(test::FsOp::FolderExists), 3);
  EXPECT_EQ(ctx.Fehler, 0u);
}

TEST(TransferFile, ArchiveResetWritesTheOtherScannedBitsUnchanged) {
  TransferFixture f;
  const std::size_t j = f.AddSource("plain.txt", 0);
  TransferFile(f.ctx, j, true);
  EXPECT_TRUE(
      f.Logged("Archivattribut wird zurückgesetzt bei " + f.src.Path("plain.txt") + " auf "));
  EXPECT_TRUE(f.Logged("Attribute werden gesetzt bei " + f.dst.Path("plain.txt") + " auf "));
}

TEST(TransferFile, LogSwitchesAndTheArchiveBox) {
  struct {
    const char* name;
    bool logOn, shortForm, archvbit;
    std::vector<std::string> prefixes;  // expected log entries, by prefix
    std::uint32_t sourceAttrsAfter;
  } const cases[] = {
      {"short form keeps the outcome lines",
       true,
       true,
       true,
       {"Kopiert wird ", "Gelungen? Ja"},
       0},
      {"log off", false, false, true, {}, 0},
      {"archive box off: no reset", true, false, false, {"Kopiert wird ", "Gelungen? Ja"}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferFixture f;
    f.ctx.options.live.log = c.logOn;
    f.ctx.options.live.shortLog = c.shortForm;
    f.ctx.options.live.resetArchiveBit = c.archvbit;
    const std::size_t j = f.AddSource("a.txt", 32);
    TransferFile(f.ctx, j, true);
    EXPECT_EQ(f.dst.Read("a.txt"), "new");
    ASSERT_EQ(f.Lines().size(), c.prefixes.size());
    for (std::size_t i = 0; i < c.prefixes.size(); ++i)
      EXPECT_TRUE(f.Lines()[i].starts_with(c.prefixes[i]));
    EXPECT_EQ(f.AttrsOnDisk(f.src.Path("a.txt")), c.sourceAttrsAfter);
  }
}

// The log box is read as each line is written: a real copy lets the window catch up
// before its lines, a test run's report and a refused case twin after theirs.
TEST(TransferFile, LinesFollowTheLogBoxAsItIsWhenTheyAreWritten) {
  struct {
    const char* name;
    bool realRun, caseTwin;
    std::size_t lines;
  } const cases[] = {
      {"copy", true, false, 0},
      {"test run", false, false, 1},
      {"case twin", true, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferFixture f;
    f.state.DestFoldsCase = c.caseTwin;
    if (c.caseTwin) f.AddSource("A.txt", 32);
    const std::size_t j = f.AddSource("a.txt", 32);
    f.host.onProcessEvents = [&] { f.ctx.options.live.log = false; };
    TransferFile(f.ctx, j, c.realRun);
    EXPECT_EQ(f.Lines().size(), c.lines);
  }
}

// Replaced, the target's name goes to the new file; the old file, hard-linked outside
// the trees, keeps its mode and content whether or not it was replaced.
TEST(TransferFile, ReadOnlyTargetIsReplacedOnlyWithBothBoxes) {
  struct {
    bool overwritero, resetArchiveBit, ok;
  } const cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (bool moving : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "moving " << moving << " overwritero " << c.overwritero
                                      << " reset " << c.resetArchiveBit);
      TransferFixture f;
      f.ctx.options.moveFiles = moving;
      f.ctx.options.live.overwriteReadOnly = c.overwritero;
      f.state.ResetArchiveBit = c.resetArchiveBit;
      f.ctx.options.live.shortLog = true;
      const std::size_t j = f.AddSource("r.txt", 32);
      const test::OutsideLink snapshot(f.dst.Write("r.txt", "old"));
      const RowColor color = TransferFile(f.ctx, j, true);
      EXPECT_EQ(f.dst.Read("r.txt"), c.ok ? "new" : "old");
      EXPECT_TRUE(snapshot.Unchanged());
      EXPECT_EQ(f.src.Exists("r.txt"), !(moving && c.ok));
      EXPECT_EQ(f.Lines().at(0), std::string(moving ? "Bewegt wird " : "Kopiert wird ") +
                                     f.src.Path("r.txt") + " auf " + f.dst.Path("r.txt"));
      EXPECT_EQ(f.Lines().at(1), c.ok ? "Gelungen? Ja" : "Gelungen? Nein");
      EXPECT_EQ(color, c.ok ? RowColor::RowCopied : RowColor::RowFailed);
      EXPECT_EQ(f.ctx.Fehler, c.ok ? 0u : 1u);
      EXPECT_EQ(f.ctx.Copied, 1u);
      // Appended whether or not the copy worked, so the source pass keeps the file.
      EXPECT_EQ(f.state.DestFiles.Count(), 1u);
    }
  }
}

TEST(TransferFile, MoveNeverResetsTheArchiveBit) {
  TransferFixture f;
  f.ctx.options.moveFiles = true;
  const std::size_t j = f.AddSource("m/a.txt", 32);
  TransferFile(f.ctx, j, true);
  EXPECT_FALSE(f.src.Exists("m/a.txt"));
  EXPECT_EQ(f.dst.Read("m/a.txt"), "new");
  EXPECT_EQ(f.AttrsOnDisk(f.dst.Path("m/a.txt")), 32u);
  EXPECT_EQ(f.Lines(), (std::vector<std::string>{
                           "Bewegt wird " + f.src.Path("m/a.txt") + " auf " + f.dst.Path("m/a.txt"),
                           "Gelungen? Ja"}));
}

TEST(TransferFile, MissingSourceFailsAndIsCounted) {
  TransferFixture f;
  f.state.SourceFiles.Append("vanished.txt", 3, 1, 32);
  const RowColor color = TransferFile(f.ctx, 0, true);
  EXPECT_TRUE(f.Logged("Gelungen? Nein"));
  EXPECT_EQ(f.LinesStartingWith("Archivattribut"), 0);
  EXPECT_EQ(color, RowColor::RowFailed);
  EXPECT_EQ(f.ctx.Fehler, 1u);
  EXPECT_EQ(f.ctx.Copied, 1u);
  EXPECT_FALSE(f.dst.Exists("vanished.txt"));
}

// A name cannot write a line of its own: its line break, tab and bytes that are not
// UTF-8 are escaped in the log, which stays valid UTF-8, and the copy itself works.
TEST(TransferFile, NamesWithControlCharactersCannotForgeLogLines) {
  struct {
    const char* name;
    bool exists;
    const char* shown;
    std::vector<std::string> outcome;
  } const cases[] = {
      {"a\r\nGelungen? Ja",
       false,
       "a\\r\\nGelungen? Ja",
       {"Gelungen? Nein",
        "Fehler: " + GermanErrorText(std::make_error_code(std::errc::no_such_file_or_directory))}},
      {"b\nGelungen? Nein\t\x01", true, "b\\nGelungen? Nein\\t\\x01", {"Gelungen? Ja"}},
      {"Gr\xF6\xDF"
       "e \xC2\x85",
       true,
       "Gr\\xF6\\xDFe \\xC2\\x85",
       {"Gelungen? Ja"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
    TransferFixture f;
    f.ctx.options.live.shortLog = true;
    if (c.exists) f.src.Write(c.name, "x", kMTime);
    f.state.SourceFiles.Append(c.name, 1, 1, 32);
    TransferFile(f.ctx, 0, true);
    std::vector<std::string> expected = {"Kopiert wird " + f.src.Path(c.shown) + " auf " +
                                         f.dst.Path(c.shown)};
    expected.insert(expected.end(), c.outcome.begin(), c.outcome.end());
    EXPECT_EQ(f.Lines(), expected);
    EXPECT_EQ(f.dst.Exists(c.name), c.exists);
    const std::string saved = f.src.Path("run.log");
    ASSERT_FALSE(f.log.SaveTo(saved));
    const std::string text = test::ReadFileAt(saved);
    EXPECT_TRUE(IsValidUtf8(text));
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, expected.size());
  }
}

TEST(TransferFile, PathThatLeavesTheRootIsRefused) {
  TransferFixture f;
  f.src.Write("outside.txt", "secret");
  // A table path can only come from a scan, but the join never trusts it.
  // Both roots lie one level inside their temporary trees, so even a faulty join
  // would stay inside them.
  f.state.SourceRoot = f.src.Path("inner/");
  f.state.DestRoot = f.dst.MakeFolder("inner") + "/";
  f.state.SourceFiles.Append("../outside.txt", 6, 1, 32);
  TransferFile(f.ctx, 0, true);
  EXPECT_EQ(f.dst.List(), std::vector<std::string>{"inner/"});
  EXPECT_EQ(f.ctx.Fehler, 1u);

  std::string out;
  struct {
    const char* rel;
    bool plain;
  } const cases[] = {{"a.txt", true}, {"a/b/c", true},      {".hidden", true},
                     {"a..b", true},  {"", false},          {"/etc/passwd", false},
                     {"../x", false}, {"a/../../x", false}, {"a//b", false},
                     {"./a", false},  {"a/", false},        {"..", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(JoinEntryPath(out, "/root/", c.rel), c.plain) << c.rel;
    EXPECT_EQ(out, std::string("/root/") + c.rel);
  }
}

// Every failure row of the transfer: the outcome lines, the counters and colour, and
// what stays on disk. The log is in short form, so only the outcome lines appear.
TEST(TransferFile, FailureTable) {
  using test::FaultInjectingFileSystem;
  using test::FsOp;
  using test::PathIs;
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  struct Case {
    const char* name;
    bool moving, existingTarget, readOnlyTarget;
    std::function<void(FaultInjectingFileSystem&, const std::string& src, const std::string& dst)>
        inject;
    bool ok, resetFails;
    // The reason the line after the failure names; busy unless given.
    std::errc why = std::errc::device_or_resource_busy;
  };
  const Case cases[] = {
      {"target folder cannot be created", false, false, false,
       [&](auto& fs, auto&, auto&) { fs.Fail(FsOp::CreateFolders, busy); }, false, false},
      {"copy refused", false, true, false,
       [&](auto& fs, auto&, auto&) { fs.Fail(FsOp::Copy, busy); }, false, false},
      {"move refused", true, true, false,
       [&](auto& fs, auto&, auto&) { fs.Fail(FsOp::Move, busy); }, false, false},
      {"disk full midway through a copy", false, true, false,
       [&](auto& fs, auto&, auto&) { fs.FailCopyAfter(2); }, false, false,
       std::errc::no_space_on_device},
      {"disk full midway through a move", true, true, false,
       [&](auto& fs, auto&, auto&) { fs.FailCopyAfter(2); }, false, false,
       std::errc::no_space_on_device},
      {"archive reset fails", false, true, false,
       [&](auto& fs, auto& src, auto&) { fs.Fail(FsOp::WriteAttributes, busy, PathIs(src)); }, true,
       true},
      // The read-only target is never made writable first, so a failed copy leaves it
      // read-only.
      {"disk full midway over a read-only target", false, true, true,
       [&](auto& fs, auto&, auto&) { fs.FailCopyAfter(2); }, false, false,
       std::errc::no_space_on_device},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultInjectingFileSystem fs;
    TransferFixture f;
    RunContext ctx = f.ContextFor(f.host, fs);
    ctx.options.moveFiles = c.moving;
    f.ctx.options.live.shortLog = true;
    const std::size_t j = f.AddSource("sub/a.txt", 32, "new content");
    if (c.existingTarget) f.dst.Write("sub/a.txt", "old");
    if (c.readOnlyTarget) f.dst.SetReadOnly("sub/a.txt", true);
    const std::string src = f.src.Path("sub/a.txt"), dst = f.dst.Path("sub/a.txt");
    c.inject(fs, src, dst);
    const RowColor color = TransferFile(ctx, j, true);

    std::vector<std::string> expected = {
        (c.moving ? "Bewegt wird " : "Kopiert wird ") + src + " auf " + dst,
        c.ok ? "Gelungen? Ja" : "Gelungen? Nein"};
    if (c.resetFails) expected.push_back("Dabei trat ein Fehler auf");
    // Every failure line is followed by the reason, in German.
    expected.push_back("Fehler: " + GermanErrorText(std::make_error_code(c.why)));
    EXPECT_EQ(f.Lines(), expected);
    EXPECT_EQ(color, RowColor::RowFailed);
    EXPECT_EQ(ctx.Fehler, 1u);
    EXPECT_EQ(ctx.Copied, 1u);
    EXPECT_EQ(f.state.DestFiles.Count(), 1u);
    EXPECT_GT(fs.InjectedFailures(), 0);
    // Nothing is lost: the source stays unless the move completed, the target is
    // either the old or the complete new file, and no temporary file is left.
    EXPECT_TRUE(f.src.Exists("sub/a.txt"));
    const std::vector<std::string> left = f.dst.List();
    if (!c.existingTarget) {
      EXPECT_TRUE(left.empty());
    } else {
      EXPECT_EQ(left, (std::vector<std::string>{"sub/", "sub/a.txt"}));
      EXPECT_EQ(f.dst.Read("sub/a.txt"), c.ok ? "new content" : "old");
      EXPECT_EQ(f.AttrsOnDisk(dst) & platform::kReadOnly, c.readOnlyTarget ? 1u : 0u);
    }
  }
}

TEST(ProgressDue, MoreThanOneSecondSinceTheLastText) {
  EngineFixture f;
  EXPECT_TRUE(ProgressDue(f.ctx));  // Zeit starts at 0
  EXPECT_EQ(f.ctx.Zeit, f.clock);
  const DateTime shown = f.clock;
  struct {
    double after;
    bool due;
  } const steps[] = {{0.5, false}, {0.99, false}, {1.01, true}, {3600, true}};
  for (const auto& s : steps) {
    f.clock = shown + s.after / 86400.0;
    f.ctx.Zeit = shown;
    EXPECT_EQ(ProgressDue(f.ctx), s.due) << s.after;
    EXPECT_EQ(f.ctx.Zeit, s.due ? f.clock : shown);
  }
}

}  // namespace
}  // namespace zw
