#include "engine/outcome_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace zw {
namespace {

using test::At;
using test::EngineFixture;

const std::error_code kGone = std::make_error_code(std::errc::no_such_file_or_directory);
const std::error_code kDenied = std::make_error_code(std::errc::permission_denied);
const std::error_code kNotFolder = std::make_error_code(std::errc::not_a_directory);
constexpr std::uint32_t kA = platform::kArchive;
constexpr std::uint32_t kRA = platform::kReadOnly | platform::kArchive;

struct ReportFixture : EngineFixture {
  ReportFixture() {
    ctx.options.live.shortLog = false;  // the detailed log
    state.SourceRoot = "/s/";
    state.DestRoot = "/d/";
    state.SourceFiles.Append("A.txt", 1, At(0), kA);
    state.SourceFiles.Append("a.txt", 1, At(0), kA);
    state.DestFiles.Append("old.txt", 1, At(0), kA);
  }
};

// A copy that succeeded, its archive bit reset as archive says.
TransferOutcome Copied(ArchiveReset archive = ArchiveReset::NotReset) {
  TransferOutcome o;
  o.action = TransferAction::Copy;
  o.source = "/s/a.txt";
  o.target = "/d/a.txt";
  o.done = true;
  o.archive = archive;
  o.resetAttributes = platform::kReadOnly;
  o.targetAttributes = kRA;
  return o;
}

SettledVersion Version(SettledVersion::State state, std::error_code error = {}) {
  return {state, "/d/.v/a.txt", error};
}

TEST(ReportTransfer, EachOutcomeMakesItsLinesAndOneFailureAtMost) {
  using O = TransferOutcome;
  const std::string copyLine = "Kopiert wird /s/a.txt auf /d/a.txt";
  const std::string wouldLine = "Kopiert würde /s/a.txt auf /d/a.txt";
  const std::string resetLine = "Archivattribut wird zurückgesetzt bei /s/a.txt auf R";
  const std::string attributesLine = "Attribute werden gesetzt bei /d/a.txt auf AR";
  const std::string following = "Dabei trat ein Fehler auf";
  const std::string twinLine =
      "Name unterscheidet sich nur in der Groß-/Kleinschreibung von /s/A.txt";
  const std::string ja = "Gelungen? Ja", nein = "Gelungen? Nein";
  struct Case {
    const char* what;
    ArchiveReset archive;
    std::function<void(O&)> change;  // of a successful copy
    std::vector<std::string> lines;
    RowColor color;
  };
  const auto none = [](O&) {};
  const std::vector<Case> cases = {
      {"copied, bit reset",
       ArchiveReset::Written,
       none,
       {copyLine, ja, resetLine, attributesLine},
       RowColor::RowCopied},
      {"reset kept in the store",
       ArchiveReset::KeptInStore,
       none,
       {copyLine, ja, resetLine, attributesLine},
       RowColor::RowCopied},
      {"source changed since its copy",
       ArchiveReset::SourceChanged,
       none,
       {copyLine, ja, "Archivattribut bleibt gesetzt bei /s/a.txt: seit dem Kopieren geändert",
        attributesLine},
       RowColor::RowCopied},
      {"copy failed",
       ArchiveReset::NotReset,
       [](O& o) {
         o.done = false;
         o.copyError = kGone;
       },
       {copyLine, nein, ErrorLine(kGone)},
       RowColor::RowFailed},
      // The folder's failure is the reason the copy gives.
      {"target folder failed",
       ArchiveReset::NotReset,
       [](O& o) {
         o.done = false;
         o.folderError = kNotFolder;
         o.copyError = kGone;
       },
       {copyLine, nein, ErrorLine(kNotFolder)},
       RowColor::RowFailed},
      // Not replaced for want of its version: the version's lines give the reason.
      {"version not kept",
       ArchiveReset::NotReset,
       [](O& o) {
         o.done = false;
         o.copyError = kDenied;
         o.version = Version(SettledVersion::State::NotKept, kDenied);
       },
       {copyLine, nein, "Alte Fassung nicht aufbewahrt, daher nicht geändert: /d/.v/a.txt",
        ErrorLine(kDenied)},
       RowColor::RowFailed},
      {"version kept, then respelling failed",
       ArchiveReset::NotReset,
       [](O& o) {
         o.version = Version(SettledVersion::State::Kept);
         o.respellingError = kDenied;
       },
       {copyLine, ja, "Alte Fassung aufbewahrt: /d/.v/a.txt", following, ErrorLine(kDenied)},
       RowColor::RowFailed},
      {"archive reset failed",
       ArchiveReset::Failed,
       [](O& o) { o.archiveError = kDenied; },
       {copyLine, ja, following, ErrorLine(kDenied)},
       RowColor::RowFailed},
      {"respelling and archive reset failed",
       ArchiveReset::Failed,
       [](O& o) {
         o.respellingError = kGone;
         o.archiveError = kDenied;
       },
       {copyLine, ja, following, ErrorLine(kGone), following, ErrorLine(kDenied)},
       RowColor::RowFailed},
      {"moved",
       ArchiveReset::NotReset,
       [](O& o) { o.action = TransferAction::Move; },
       {"Bewegt wird /s/a.txt auf /d/a.txt", ja},
       RowColor::RowCopied},
      {"would copy",
       ArchiveReset::NotReset,
       [](O& o) { o.action = TransferAction::WouldCopy; },
       {wouldLine},
       RowColor::RowWouldCopy},
      {"case twin",
       ArchiveReset::NotReset,
       [](O& o) {
         o.done = false;
         o.caseTwin = 0;
       },
       {copyLine, nein, twinLine},
       RowColor::RowFailed},
      {"case twin in a test run",
       ArchiveReset::NotReset,
       [](O& o) {
         o.action = TransferAction::WouldCopy;
         o.done = false;
         o.caseTwin = 0;
       },
       {wouldLine, twinLine},
       RowColor::RowFailed},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferOutcome outcome = Copied(c.archive);
    c.change(outcome);
    const unsigned failures = c.color == RowColor::RowFailed ? 1 : 0;
    ReportFixture f;
    EXPECT_EQ(ReportTransfer(f.ctx, outcome), c.color);
    EXPECT_EQ(f.Lines(), c.lines);
    EXPECT_EQ(f.ctx.Fehler, failures);
    // Without a log the counters and the colour stay what they are.
    ReportFixture quiet;
    quiet.ctx.options.live.log = false;
    EXPECT_EQ(ReportTransfer(quiet.ctx, outcome), c.color);
    EXPECT_TRUE(quiet.Lines().empty());
    EXPECT_EQ(quiet.ctx.Fehler, failures);
    EXPECT_EQ(quiet.ctx.Copied + quiet.ctx.Total + quiet.ctx.Deleted, 0u);
  }
}

TEST(ReportTransfer, TheShortLogLeavesOutTheArchiveLinesNotAFailure) {
  ReportFixture f;
  f.ctx.options.live.shortLog = true;
  EXPECT_EQ(ReportTransfer(f.ctx, Copied(ArchiveReset::Written)), RowColor::RowCopied);
  TransferOutcome failed = Copied(ArchiveReset::Failed);
  failed.archiveError = kDenied;
  EXPECT_EQ(ReportTransfer(f.ctx, failed), RowColor::RowFailed);
  const std::string copyLine = "Kopiert wird /s/a.txt auf /d/a.txt";
  EXPECT_EQ(f.Lines(), (std::vector<std::string>{copyLine, "Gelungen? Ja", copyLine, "Gelungen? Ja",
                                                 "Dabei trat ein Fehler auf", ErrorLine(kDenied)}));
  EXPECT_EQ(f.ctx.Fehler, 1u);
}

TEST(ReportDeletion, EachOutcomeMakesItsLinesAndCounters) {
  struct Case {
    DeletionResult result;
    std::error_code error;
    SettledVersion version;
    std::vector<std::string> lines;
    RowColor color;
    unsigned deleted, fehler;
  };
  const std::vector<Case> cases = {
      {DeletionResult::WouldDelete,
       {},
       {},
       {"Gelöscht würde /d/old.txt"},
       RowColor::RowWouldDelete,
       1,
       0},
      {DeletionResult::Deleted, {}, {}, {"Gelöscht wurde /d/old.txt"}, RowColor::RowDeleted, 1, 0},
      {DeletionResult::Deleted,
       {},
       Version(SettledVersion::State::Kept),
       {"Gelöscht wurde /d/old.txt", "Alte Fassung aufbewahrt: /d/.v/a.txt"},
       RowColor::RowDeleted,
       1,
       0},
      {DeletionResult::Failed,
       kDenied,
       {},
       {"Löschen von /d/old.txt scheiterte", ErrorLine(kDenied)},
       RowColor::RowFailed,
       1,
       1},
      {DeletionResult::Failed,
       kGone,
       Version(SettledVersion::State::NotKept, kGone),
       {"Löschen von /d/old.txt scheiterte",
        "Alte Fassung nicht aufbewahrt, daher nicht geändert: /d/.v/a.txt", ErrorLine(kGone)},
       RowColor::RowFailed,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    ReportFixture f;
    const DeletionOutcome outcome{Side::Dest, 0, c.result, "/d/old.txt", c.error, c.version};
    EXPECT_EQ(ReportDeletion(f.ctx, outcome), c.color);
    EXPECT_EQ(f.Lines(), c.lines);
    EXPECT_EQ(f.ctx.Deleted, c.deleted);
    EXPECT_EQ(f.ctx.Fehler, c.fehler);
  }
}

TEST(ReportDeletion, AnOrphanNeverHeldIsNamedInTheDetailedLogOnly) {
  for (const bool verbose : {true, false}) {
    ReportFixture f;
    f.ctx.options.live.shortLog = !verbose;
    DeletionOutcome kept;
    kept.side = Side::Source;
    kept.entry = 1;
    kept.result = DeletionResult::KeptNeverHeld;
    (void)ReportDeletion(f.ctx, kept);
    EXPECT_EQ(f.Lines(), verbose ? std::vector<std::string>{"Nicht gelöscht, da nie im "
                                                            "Zielverzeichnis: /s/a.txt"}
                                 : std::vector<std::string>{});
    EXPECT_EQ(f.ctx.Deleted + f.ctx.Fehler, 0u);
  }
}

TEST(ReportMovedSourceKept, AFailedRowAndOneFailureWithTheRemovalsReason) {
  for (const bool batchSynced : {true, false}) {
    SCOPED_TRACE(batchSynced ? "removal failed" : "sync failed");
    ReportFixture f;
    ReportMovedSourceKept(f.ctx, "/s/a.txt", 1, batchSynced ? kDenied : std::error_code{});
    std::vector<std::string> lines{"Löschen von /s/a.txt scheiterte"};
    if (batchSynced) lines.push_back(ErrorLine(kDenied));
    EXPECT_EQ(f.Lines(), lines);
    EXPECT_EQ(f.ctx.Fehler, 1u);
    ASSERT_EQ(f.host.rows.size(), 1u);
    EXPECT_EQ(f.host.rows[0].sourceName, "a.txt");
    EXPECT_EQ(f.host.rows[0].color, RowColor::RowFailed);
  }
}

}  // namespace
}  // namespace zw
