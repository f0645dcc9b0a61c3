#include "engine/run_driver.h"
#include "engine/result_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "engine/deletion.h"
#include "run_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::RunFixture;
using test::TempTree;

constexpr std::time_t kOld = 1600000000;
constexpr std::time_t kNew = 1700000000;

// A chain of folders with one file each, so that the scan order does not depend on
// the order in which the file system lists a folder.
void WriteStandardTrees(RunFixture& f) {
  f.t.Write("src/a.txt", "a-new", kNew);       // new
  f.t.Write("src/s/b.txt", "b-new", kNew);     // newer than its counterpart
  f.t.Write("src/s/t/c.txt", "c-same", kOld);  // same time: not newer
  f.t.Write("dst/s/b.txt", "b-old", kOld);
  f.t.Write("dst/s/t/c.txt", "c-dest", kOld);
  f.t.Write("dst/orphan.txt", "o", kOld);
  f.main.Optionen = 0;  // only newer files
  f.settings.Delziel = true;
}

TEST(RunDriver, CompleteRealRun) {
  RunFixture f;
  WriteStandardTrees(f);
  f.main.Filter = " ";  // blank: all files
  Kopierenbutclick(f.ctx);

  EXPECT_EQ(f.t.Read("dst/a.txt"), "a-new");
  EXPECT_EQ(f.t.Read("dst/s/b.txt"), "b-new");
  EXPECT_EQ(f.t.Read("dst/s/t/c.txt"), "c-dest");
  EXPECT_FALSE(f.t.Exists("dst/orphan.txt"));
  EXPECT_EQ(f.Attrs(f.S("a.txt")), 0u);  // archive bit reset
  EXPECT_EQ(f.Attrs(f.S("s/t/c.txt")), 32u);

  const std::vector<std::string> protocol = {
      "\r\nKopierprotokoll\r\n",
      "Kopiert wird " + f.S("a.txt") + " auf " + f.D("a.txt"),
      "Gelungen? Ja",
      "Kopiert wird " + f.S("s/b.txt") + " auf " + f.D("s/b.txt"),
      "Gelungen? Ja",
      "\r\nLöschprotokoll Zielverzeichnis\r\n",
      "Gelöscht wurde " + f.D("orphan.txt"),
      "2 Dateien kopiert, 1 übersprungen, 1 gelöscht 0 Fehler",
  };
  EXPECT_EQ(f.Protocol(), protocol);
  EXPECT_EQ(f.host.resultCaption, "Zwilling : 2 kopiert, 1 übersprungen, 1 gelöscht 0 Fehler");
  EXPECT_EQ(f.host.panels[0], "2 Dateien kopiert");
  EXPECT_EQ(f.host.panels[1], "1 Dateien übersprungen");
  EXPECT_EQ(f.host.panels[2], "1 Dateien gelöscht 0 Fehler");
  EXPECT_EQ(f.host.captions,
            (std::vector<std::string>{"Zwilling : Suche nach Dateien im Quellpfad",
                                      "Zwilling : Kopieren....", "Zwilling : Aktion beendet."}));
  EXPECT_EQ(f.host.cursors,
            (std::vector<CursorShape>{CursorShape::Hourglass, CursorShape::Default}));
  EXPECT_EQ(f.host.statusColors.back(), kDarkRed);
  EXPECT_EQ(f.host.resultsShown, 1);
  EXPECT_EQ(f.host.resultResets, 1);
  ASSERT_EQ(f.host.rows.size(), 3u);  // only handled files: settings box on
  EXPECT_EQ(f.host.rows[0].color, RowColor::RowCopied);
  EXPECT_EQ(ResultSizeText(f.host.rows[1].destSize),
            "5");  // the destination as it was before the copy
  EXPECT_EQ(ResultDateText(f.host.rows[1].destSize, f.host.rows[1].destDate, f.ctx.format),
            DateTimeText(DateTimeFromFileTime(kOld, 0), f.ctx.format));
  EXPECT_EQ(f.host.rows[2].color, RowColor::RowDeleted);
  EXPECT_EQ(f.host.rows[2].destName, "orphan.txt");
  EXPECT_EQ(f.host.treeEvents,
            (std::vector<std::string>{"reload source", "open source " + f.t.Path("src"),
                                      "reload dest", "open dest " + f.t.Path("dst")}));
  EXPECT_EQ(f.host.progress.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 3}));
  EXPECT_EQ(f.host.progress.back(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(f.main.Filter, "*.*");
  EXPECT_FALSE(f.state.Running);
}

TEST(RunDriver, TestRunTouchesNothingAndCountsLikeARealRun) {
  test::FaultInjectingFileSystem fs;
  RunFixture f(fs);
  WriteStandardTrees(f);
  f.settings.Delquelle = true;
  const auto before = f.t.List();
  Testbutclick(f.ctx);
  EXPECT_EQ(fs.ChangingCalls(), 0);
  EXPECT_EQ(f.t.List(), before);
  EXPECT_EQ(f.t.Read("dst/s/b.txt"), "b-old");
  EXPECT_EQ(f.Attrs(f.S("a.txt")), 32u);
  const std::vector<std::string> protocol = {
      "\r\nKopierprotokoll\r\n",
      "Kopiert würde " + f.S("a.txt") + " auf " + f.D("a.txt"),
      "Kopiert würde " + f.S("s/b.txt") + " auf " + f.D("s/b.txt"),
      // The files that would be copied count as present: the source pass finds nothing.
      "\r\nLöschprotokoll Quellverzeichnis\r\n",
      "\r\nLöschprotokoll Zielverzeichnis\r\n",
      "Gelöscht würde " + f.D("orphan.txt"),
      "2 Dateien kopiert, 1 übersprungen, 1 gelöscht 0 Fehler",
  };
  EXPECT_EQ(f.Protocol(), protocol);
  EXPECT_EQ(f.host.statusColors.back(), kNavy);
  EXPECT_EQ(f.host.Caption(), "Zwilling : Aktion beendet.");
  ASSERT_EQ(f.host.rows.size(), 3u);
  EXPECT_EQ(f.host.rows[0].color, RowColor::RowWouldCopy);
  EXPECT_EQ(f.host.rows[2].color, RowColor::RowWouldDelete);
}

TEST(RunDriver, SettingsBlockAndTableDump) {
  RunFixture f;
  f.t.Write("src/a.txt", "12345", kNew);
  f.main.Shortformat = false;
  f.main.Filter = "*.txt";
  f.main.Optionen = -1;  // none selected: the first item
  f.main.Auswahl = 2;
  f.main.Deletecheck = true;
  f.main.Negatecheck = false;
  f.main.Archivbit = false;
  f.settings.Archvbit = false;
  f.settings.Shortformat = false;
  f.settings.Delquelle = true;
  Testbutclick(f.ctx);
  const std::vector<std::string> head = {
      "\r\nEinstellungen\r\n",
      "Archivbit zurücksetzen: Nein",
      "Nicht bearbeitete Dateien überspringen: Nein",
      "Dateien im Quellverzeichnis löschen: Ja",
      "Dateien im Zielverzeichnis löschen: Nein",
      "Dateien nach Kopieren löschen: Ja",
      "Bei gesetztem Archivbit nicht kopieren: Nein",
      "Filter negieren: Nein",
      "Quelldateien Optionen: 0",
      "Zieldateien  Optionen: 2",
      "Sourcepfad: " + f.t.Path("src"),
      "Zielpfad: " + f.t.Path("dst"),
      "Filterliste: *.txt",
      "\r\nSourcedateien\r\n",
      "a.txt vom " + DateTimeText(DateTimeFromFileTime(kNew, 0), f.ctx.format) +
          " Größe: 5 Flags: A",
      "\r\nZieldateien\r\n",
      "\r\nKopierprotokoll\r\n",
      "Quelle: a.txt erfüllt die Kriterien für das Kopieren",
      "Ziel: <nicht existent> erfüllt die Kriterien für das Kopieren",
      "Kopiert würde " + f.S("a.txt") + " auf " + f.D("a.txt"),
      // A moving run marks every visited entry: the source pass has nothing to do.
      "\r\nLöschprotokoll Quellverzeichnis\r\n",
      "1 Dateien kopiert, 0 übersprungen, 0 gelöscht 0 Fehler",
  };
  EXPECT_EQ(f.Lines(), head);
  EXPECT_EQ(f.main.Optionen, 0);
  EXPECT_EQ(f.state.SourceRule, SourceRule::Newer);
  EXPECT_EQ(f.state.DestRule, 2);
}

TEST(RunDriver, InputCheckFailuresChangeNothing) {
  struct {
    const char* name;
    bool source, dest, sourceExists;
    const char* message;
  } const cases[] = {
      {"no source", false, true, true, "Quellverzeichnis nicht angegeben !"},
      {"no destination", true, false, true, "Zielverzeichnis nicht angegeben !"},
      {"source folder missing", true, true, false, "Quellverzeichnis nicht gefunden !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.t.Write("dst/keep.txt");
    f.settings.Delziel = true;
    if (!c.source) f.host.selected[0].clear();
    if (!c.dest) f.host.selected[1].clear();
    if (!c.sourceExists) f.host.selected[0] = f.t.Path("unmounted");
    f.log.Add("earlier run");
    f.ctx.Copied = 7;
    f.state.ScanMessages = {"kept"};
    f.main.Filter = "";
    for (auto command : {Kopierenbutclick, Testbutclick}) command(f.ctx);
    EXPECT_EQ(f.host.errors, (std::vector<std::string>{c.message, c.message}));
    EXPECT_EQ(f.Lines(), std::vector<std::string>{"earlier run"});
    EXPECT_EQ(f.ctx.Copied, 7u);
    EXPECT_EQ(f.state.ScanMessages, std::vector<std::string>{"kept"});
    EXPECT_EQ(f.main.Filter, "");
    EXPECT_TRUE(f.host.captions.empty());
    EXPECT_TRUE(f.host.cursors.empty());
    EXPECT_TRUE(f.t.Exists("dst/keep.txt"));
    EXPECT_FALSE(f.state.Running);
  }
}

TEST(RunDriver, RunWithoutFilesAndWithTheLogOff) {
  RunFixture f;
  f.main.Logfileerstellen1 = false;
  f.settings.Delquelle = f.settings.Delziel = true;
  f.log.Add("kept");
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.Lines(), std::vector<std::string>{"kept"});
  EXPECT_EQ(f.host.panels[0], "0 Dateien kopiert");
  EXPECT_EQ(f.host.panels[1], "0 Dateien übersprungen");
  EXPECT_EQ(f.host.panels[2], "0 Dateien gelöscht 0 Fehler");
  EXPECT_EQ(f.host.resultCaption, "Zwilling : 0 kopiert, 0 übersprungen, 0 gelöscht 0 Fehler");
  EXPECT_EQ(f.host.Caption(), "Zwilling : Aktion beendet.");
}

TEST(RunDriver, ProgressEveryTenthEntryMarkedOnesIncluded) {
  RunFixture f;
  f.main.Negatecheck = true;
  f.main.Filter = "*.tmp";
  for (int i = 0; i < 25; ++i) f.t.Write("src/f" + std::to_string(i) + (i < 5 ? ".tmp" : ".txt"));
  Testbutclick(f.ctx);
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> progress = {
      {0, 25}, {10, 25}, {20, 25}, {0, 0}};
  EXPECT_EQ(f.host.progress, progress);
  std::vector<std::string> texts;
  for (const auto& s : f.host.StatusHistory())
    if (s.starts_with("Bearbeite")) texts.push_back(s);
  EXPECT_EQ(texts, (std::vector<std::string>{"Bearbeite Datei 0 ...", "Bearbeite Datei 10 ...",
                                             "Bearbeite Datei 20 ..."}));
  EXPECT_EQ(f.ctx.Total, 20u);
  EXPECT_EQ(f.ctx.Copied, 20u);
}

// The moved file has its counterpart now, so the source pass keeps what stays.
TEST(RunDriver, MovingRunWithTheSourceDeletionPass) {
  RunFixture f;
  f.t.Write("src/a.txt", "a", kNew);    // moved
  f.t.Write("src/s/b.txt", "b", kOld);  // not newer: stays on both sides
  f.t.Write("src/s/gone.txt", "g", kOld);
  f.t.Write("dst/s/b.txt", "b", kOld);
  f.t.Write("dst/s/gone.txt", "g", kNew);  // newer: not copied, but a counterpart
  f.t.Write("dst/s/orphan.txt", "o", kOld);
  f.main.Deletecheck = true;
  f.main.Optionen = 0;
  f.settings.Delquelle = true;
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.t.List(), (std::vector<std::string>{"dst/", "dst/a.txt", "dst/s/", "dst/s/b.txt",
                                                  "dst/s/gone.txt", "dst/s/orphan.txt", "src/",
                                                  "src/s/", "src/s/b.txt", "src/s/gone.txt"}));
  EXPECT_EQ(f.ctx.Deleted, 0u);
  EXPECT_TRUE(f.Logged("Bewegt wird " + f.S("a.txt") + " auf " + f.D("a.txt")));
  EXPECT_TRUE(f.Logged("1 Dateien kopiert, 2 übersprungen, 0 gelöscht 0 Fehler"));
}

TEST(RunDriver, FailedCopyKeepsItsSourceFromTheSourcePass) {
  RunFixture f;
  f.t.Write("src/sub/x.txt", "x", kNew);
  f.t.Write("dst/sub", "a file where the folder should go");
  f.settings.Delquelle = true;
  Kopierenbutclick(f.ctx);
  EXPECT_TRUE(f.t.Exists("src/sub/x.txt"));
  EXPECT_TRUE(f.Logged("Gelungen? Nein"));
  EXPECT_EQ(f.ctx.Fehler, 1u);
  EXPECT_EQ(f.ctx.Deleted, 0u);
  EXPECT_TRUE(f.Logged("1 Dateien kopiert, 0 übersprungen, 0 gelöscht 1 Fehler"));
  EXPECT_EQ(f.host.rows.at(0).color, RowColor::RowFailed);
}

TEST(ExecuteRun, IncompleteScanSkipsTheDeletionOnTheOtherSide) {
  struct {
    bool sourceComplete, destComplete;
    bool sourceOrphanKept, destOrphanKept;
  } const cases[] = {{false, true, false, true}, {true, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceComplete << c.destComplete);
    RunFixture f;
    f.t.Write("src/only-here.txt");
    f.t.Write("dst/only-there.txt");
    f.state.SourceRoot = f.t.Path("src/");
    f.state.DestRoot = f.t.Path("dst/");
    f.state.SourceFiles.Append("only-here.txt", 1, 1, 0);
    f.state.DestFiles.Append("only-there.txt", 1, 1, 0);
    f.state.SourceScanComplete = c.sourceComplete;
    f.state.DestScanComplete = c.destComplete;
    f.ctx.options.live.deleteSourceOrphans = f.ctx.options.live.deleteDestOrphans = true;
    f.state.DestRule = 1;  // only files that exist there: nothing is copied
    ExecuteRun(f.ctx, true);
    EXPECT_EQ(f.t.Exists("src/only-here.txt"), c.sourceOrphanKept);
    EXPECT_EQ(f.t.Exists("dst/only-there.txt"), c.destOrphanKept);
    const char* skipped = "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten";
    EXPECT_EQ(f.LinesStartingWith(skipped), 1);
    const auto& history = f.host.StatusHistory();
    EXPECT_NE(std::find(history.begin(), history.end(), skipped), history.end());
    EXPECT_EQ(f.ctx.Deleted, 1u);
    EXPECT_TRUE(f.Logged("0 Dateien kopiert, 1 übersprungen, 1 gelöscht 0 Fehler"));
  }
}

TEST(RunDriver, UnreadableDestinationFolderKeepsTheSourceFiles) {
  test::FaultInjectingFileSystem fs;
  RunFixture f(fs);
  f.t.Write("src/sub/x.txt");
  f.t.Write("dst/sub/x.txt");
  f.t.Write("dst/y.txt");
  fs.Fail(test::FsOp::Enumerate, std::make_error_code(std::errc::permission_denied),
          test::PathContains("/dst/sub"));
  f.main.Auswahl = 1;  // only files that exist there: nothing is copied
  f.settings.Delquelle = f.settings.Delziel = true;
  const RunOutcome outcome = Kopierenbutclick(f.ctx);
  EXPECT_EQ(outcome.end, RunEnd::Completed);
  EXPECT_EQ(outcome.unreadableFolders, std::vector<std::string>{f.D("sub/")});
  EXPECT_EQ(
      outcome.skippedDeletions,
      std::vector<std::string>{"Löschen im Quellverzeichnis: Löschen übersprungen, weil nicht "
                               "alle Ordner gelesen werden konnten"});
  EXPECT_FALSE(outcome.Clean());
  EXPECT_EQ(outcome.ProblemLines().size(), 2u);
  // The notice stays readable after the run; the counts move beside it.
  EXPECT_EQ(f.host.panels[0],
            "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten");
  EXPECT_EQ(f.host.panels[1], "0 Dateien kopiert, 1 übersprungen");
  EXPECT_FALSE(f.state.DestScanComplete);
  EXPECT_TRUE(f.t.Exists("src/sub/x.txt"));
  EXPECT_FALSE(f.t.Exists("dst/y.txt"));  // the source scan was complete
  const std::vector<std::string> protocol = {
      "\r\nKopierprotokoll\r\n",
      "\r\nLöschprotokoll Quellverzeichnis\r\n",
      "Löschen übersprungen, weil nicht alle Ordner gelesen werden konnten",
      "\r\nLöschprotokoll Zielverzeichnis\r\n",
      "Gelöscht wurde " + f.D("y.txt"),
      "0 Dateien kopiert, 1 übersprungen, 1 gelöscht 0 Fehler",
  };
  EXPECT_EQ(f.Protocol(), protocol);
}

// What the run commands return: how the run ended, with the refusal's reason and the
// counters; nothing while a run is in progress.
TEST(RunDriver, OutcomeTellsHowTheRunEnded) {
  {
    RunFixture f;
    f.host.selected[0].clear();
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_EQ(outcome.end, RunEnd::Refused);
    EXPECT_EQ(outcome.refusal, "Quellverzeichnis nicht angegeben !");
    EXPECT_FALSE(outcome.Clean());
  }
  {
    RunFixture f;
    WriteStandardTrees(f);
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_EQ(outcome.end, RunEnd::Completed);
    EXPECT_EQ(outcome.copied, 2u);
    EXPECT_EQ(outcome.total, 3u);
    EXPECT_EQ(outcome.deleted, 1u);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_TRUE(outcome.ProblemLines().empty());
  }
  {
    RunFixture f;
    WriteStandardTrees(f);
    f.host.onProcessEvents = [&] { Abbrechenbutclick(f.ctx); };
    EXPECT_EQ(Testbutclick(f.ctx).end, RunEnd::Aborted);
  }
  {
    RunFixture f;
    f.state.Running = true;
    EXPECT_EQ(Kopierenbutclick(f.ctx).end, RunEnd::Ignored);
  }
}

// Derived folders that are links, trees that overlap and a moving job that deletes
// destination orphans refuse the run before anything is cleared, and the backup
// number stays.
TEST(RunDriver, LinkedBackupFolderAndOverlappingTreesAreRefused) {
  struct {
    const char* name;
    std::string dest;  // relative to the tree
    bool parentFolder, backups;
    std::string refusal;
    bool moving = false;
  } const cases[] = {
      {"Backup1 is a link", "dst", false, true, "Sicherungsordner ist ein Link: "},
      // The next run would delete from the destination everything this one moved.
      {"moving and deleting destination orphans", "dst", false, false,
       "Verschieben und Löschen im Zielverzeichnis schließen sich aus !", true},
      {"destination inside the source", "src/inner", false, true,
       "Quell- und Zielverzeichnis überschneiden sich !"},
      {"destination through a link into the source", "via-link", false, false,
       "Quell- und Zielverzeichnis überschneiden sich !"},
      {"source inside the destination", ".", false, false,
       "Quell- und Zielverzeichnis überschneiden sich !"},
      {"same folder with the parent-folder option", "src-parent", true, false,
       "Quell- und Zielverzeichnis überschneiden sich !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.t.Write("src/a.txt");
    f.t.Write("outside/keep.txt");
    f.t.Write("src/inner/Backup1/only.txt");
    std::filesystem::create_directory_symlink(f.t.Path("outside"), f.t.Path("dst/Backup1"));
    std::filesystem::create_directory_symlink(f.t.Path("src/inner"), f.t.Path("via-link"));
    std::filesystem::create_directory_symlink(f.t.Path(""), f.t.Path("src-parent"));
    f.host.selected[1] = f.t.Path(c.dest);
    f.settings.Anzahlbackups = c.backups ? 2 : 0;
    f.settings.Laufendenummer = c.backups ? 1 : 0;
    f.settings.Uebergeordneterorder = c.parentFolder;
    f.settings.Delziel = true;
    f.main.Deletecheck = c.moving;
    const RunOutcome outcome = Kopierenbutclick(f.ctx);
    EXPECT_EQ(outcome.end, RunEnd::Refused);
    EXPECT_TRUE(outcome.refusal.starts_with(c.refusal)) << outcome.refusal;
    ASSERT_EQ(f.host.errors.size(), 1u);
    EXPECT_EQ(f.host.errors[0], outcome.refusal);
    EXPECT_TRUE(f.t.Exists("outside/keep.txt"));
    EXPECT_TRUE(f.t.Exists("src/inner/Backup1/only.txt"));
    EXPECT_FALSE(f.t.Exists("outside/a.txt"));
    EXPECT_TRUE(f.t.Exists("src/a.txt"));
    EXPECT_FALSE(f.t.Exists("dst/a.txt"));
    EXPECT_EQ(f.state.BackupNumber, c.backups ? 1 : 0);
    EXPECT_TRUE(f.host.cursors.empty() || f.host.cursors.back() == CursorShape::Default);
  }
}

TEST(RunDriver, AbbrechenAndRescan) {
  RunFixture f;
  Abbrechenbutclick(f.ctx);
  EXPECT_TRUE(f.state.AbortRequested);
  Rescambutclick(f.ctx);
  EXPECT_EQ(f.host.treeEvents, (std::vector<std::string>{"reload source", "reload dest"}));
  EXPECT_TRUE(f.Lines().empty());
}

}  // namespace
}  // namespace zw
