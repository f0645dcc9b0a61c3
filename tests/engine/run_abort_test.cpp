// The run driver when a run is stopped: at each step of the run, by the commands
// that arrive meanwhile, and by an error that escapes a step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/result_rows.h"
#include "engine/run_driver.h"
#include "run_fixture.h"

namespace zw {
namespace {

using test::RunFixture;

// Both trees with old backups in a backup ring, so that the run has preparation
// messages; the abort comes at the chosen moment.
struct AbortFixture : RunFixture {
  AbortFixture() {
    settings.Anzahlbackups = 2;
    settings.Laufendenummer = 1;
    settings.Delquelle = settings.Delziel = true;
    main.Optionen = 4;
    t.Write("dst/Backup1/stale.txt");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) t.Write(std::string("src/") + name);
    ctx.backupNumberAdvanced = [this](std::int32_t n) {
      advancedTo.push_back(n);
      return std::string();
    };
  }
  std::vector<std::int32_t> advancedTo;
};

// The closing steps after an abort: no summary, the counts so far in the panels, the
// result window shown, the trees reloaded, the preparation messages appended last and
// the advanced backup number handed on (to be stored at once after a real run only).
void ExpectClosedAfterAbort(AbortFixture& f, test::RecordingHost& host,
                            const std::string& abortText, bool realRun) {
  const auto& history = host.StatusHistory();
  EXPECT_NE(std::find(history.begin(), history.end(), abortText), history.end());
  EXPECT_EQ(f.LinesStartingWith(std::to_string(f.ctx.Copied) + " Dateien kopiert, "), 0);
  EXPECT_EQ(host.resultCaption, "previous");
  EXPECT_EQ(host.panels[2], std::to_string(f.ctx.Deleted) + " Dateien gelöscht 0 Fehler");
  EXPECT_EQ(host.resultsShown, 1);
  EXPECT_EQ(host.Caption(), "Zwilling : Aktion beendet.");
  EXPECT_EQ(host.treeEvents.size(), 4u);
  const auto& messages = f.state.ScanMessages;
  ASSERT_FALSE(messages.empty());
  ASSERT_GE(f.Lines().size(), messages.size());
  EXPECT_TRUE(std::equal(messages.rbegin(), messages.rend(), f.Lines().rbegin()));
  EXPECT_EQ(f.settings.Laufendenummer, 2);
  EXPECT_EQ(f.advancedTo, realRun ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
  EXPECT_FALSE(f.state.Running);
}

// The number advances in memory after both kinds of run (the settings dialog shows
// it), but only a real run hands it on to be stored at once.
TEST(RunDriver, OnlyARealRunHasTheAdvancedBackupNumberStored) {
  for (const bool realRun : {false, true}) {
    SCOPED_TRACE(realRun ? "Kopieren" : "Test");
    AbortFixture f;
    realRun ? Kopierenbutclick(f.ctx) : Testbutclick(f.ctx);
    EXPECT_EQ(f.settings.Laufendenummer, 2);
    EXPECT_EQ(f.advancedTo, realRun ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
  }
}

TEST(RunDriver, AbortDuringTheCopyPass) {
  AbortFixture f;
  f.host.resultCaption = "previous";
  f.host.onProcessEvents = [&] {
    if (f.ctx.Copied == 1) Abbrechenbutclick(f.ctx);
  };
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.ctx.Copied, 1u);
  EXPECT_EQ(f.LinesStartingWith("\r\nLöschprotokoll"), 0);
  EXPECT_EQ(f.ctx.Deleted, 0u);
  EXPECT_EQ(f.state.ScanMessages,
            std::vector<std::string>{"Gelöscht wurde " + f.D("Backup1/stale.txt")});
  EXPECT_EQ(f.host.panels[0], "1 Dateien kopiert");
  ExpectClosedAfterAbort(f, f.host, "Kopieren abgebrochen", true);
}

// Presses Abbrechen when the first result row of a deletion pass arrives.
struct AbortOnDeletionRow : test::RecordingHost {
  RunContext* ctx = nullptr;
  void AddResultRow(ResultRow row) override {
    RecordingHost::AddResultRow(row);
    if (row.color == RowColor::RowWouldDelete || row.color == RowColor::RowDeleted)
      Abbrechenbutclick(*ctx);
  }
};

TEST(RunDriver, AbortDuringEachDeletionPass) {
  for (bool sourcePass : {true, false}) {
    SCOPED_TRACE(sourcePass ? "source pass" : "destination pass");
    // A test run: the reused backup folder keeps its files, which are orphans.
    AbortFixture f;
    f.t.Write("dst/Backup1/second.txt");
    AbortOnDeletionRow host;
    host.selected[0] = f.host.selected[0];
    host.selected[1] = f.host.selected[1];
    host.resultCaption = "previous";
    RunContext ctx = f.ContextFor(host, f.ctx.fs);
    ctx.backupNumberAdvanced = f.ctx.backupNumberAdvanced;
    host.ctx = &ctx;
    // Nothing qualifies for copying (no file is older than the date), so the source
    // files are orphans too.
    f.main.Archivbit = false;
    f.main.Optionen = static_cast<int>(SourceRule::OlderThanDate);
    f.main.Dateedit = EncodeDateTime(2000, 1, 1, 0, 0, 0);
    f.settings.Delquelle = sourcePass;
    Testbutclick(ctx);
    EXPECT_EQ(ctx.Copied, 0u);
    EXPECT_EQ(ctx.Deleted, 1u);
    EXPECT_EQ(f.LinesStartingWith("\r\nLöschprotokoll Zielverzeichnis"), sourcePass ? 0 : 1);
    EXPECT_EQ(f.state.ScanMessages.size(), 2u);
    f.ctx.Copied = ctx.Copied;
    f.ctx.Deleted = ctx.Deleted;
    ExpectClosedAfterAbort(
        f, host, sourcePass ? "Löschen in der Quelle abgebrochen" : "Löschen im Ziel abgebrochen",
        false);
  }
}

TEST(RunDriver, AbortDuringTheScanEndsTheCommand) {
  RunFixture f;
  f.t.Write("src/a.txt");
  f.host.onProcessEvents = [&] { Abbrechenbutclick(f.ctx); };
  f.settings.Anzahlbackups = 3;
  f.settings.Laufendenummer = 1;
  bool advanced = false;
  f.ctx.backupNumberAdvanced = [&](std::int32_t) {
    advanced = true;
    return std::string();
  };
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.Lines().size(), 13u);  // the settings block only
  EXPECT_EQ(f.host.Caption(), "Zwilling : Suche nach Dateien im Quellpfad");
  EXPECT_EQ(f.host.cursors.back(), CursorShape::Default);
  EXPECT_EQ(f.host.resultResets, 0);
  EXPECT_FALSE(f.t.Exists("dst/Backup1/a.txt"));
  EXPECT_EQ(f.settings.Laufendenummer, 1);  // not handed back
  EXPECT_FALSE(advanced);
  EXPECT_FALSE(f.state.Running);
}

TEST(RunDriver, CommandsDuringARunDoNothing) {
  RunFixture f;
  for (const char* name : {"a.txt", "b.txt"}) f.t.Write(std::string("src/") + name);
  f.host.onProcessEvents = [&] {
    Kopierenbutclick(f.ctx);
    Testbutclick(f.ctx);
  };
  Kopierenbutclick(f.ctx);
  EXPECT_EQ(f.ctx.Copied, 2u);
  EXPECT_EQ(f.LinesStartingWith("\r\nEinstellungen"), 1);
  EXPECT_EQ(std::count(f.host.captions.begin(), f.host.captions.end(), "Zwilling : Kopieren...."),
            1);
  EXPECT_EQ(f.t.Read("dst/a.txt"), "x");
  // Once the run has ended, a command runs again.
  Testbutclick(f.ctx);
  EXPECT_EQ(f.LinesStartingWith("\r\nEinstellungen"), 2);
}

TEST(RunDriver, ClosingStepsRunWhenAnErrorEscapes) {
  struct ThrowingHost : test::RecordingHost {
    void AddResultRow(ResultRow) override { throw std::runtime_error("grid"); }
  };
  RunFixture f;
  ThrowingHost host;
  host.selected[0] = f.host.selected[0];
  host.selected[1] = f.host.selected[1];
  RunContext ctx = f.ContextFor(host, f.ctx.fs);
  f.t.Write("src/a.txt");
  f.settings.Anzahlbackups = 2;
  f.settings.Laufendenummer = 2;
  EXPECT_THROW(Kopierenbutclick(ctx), std::runtime_error);
  EXPECT_EQ(host.Caption(), "Zwilling : Aktion beendet.");
  EXPECT_EQ(host.panels[0], "1 Dateien kopiert");
  EXPECT_EQ(host.cursors.back(), CursorShape::Default);
  EXPECT_EQ(host.resultsShown, 1);
  EXPECT_EQ(f.settings.Laufendenummer, 1);
  EXPECT_FALSE(f.state.Running);
  EXPECT_EQ(f.t.Read("dst/Backup2/a.txt"), "x");
}

}  // namespace
}  // namespace zw
