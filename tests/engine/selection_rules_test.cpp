#include "engine/selection_rules.h"
#include "engine/result_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace zw {
namespace {

using test::At;
using test::EngineFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RuleCase {
  const char* name;
  SourceRule rule;
  double srcSeconds;
  std::int64_t srcSize;
  std::uint32_t srcAttrs;
  bool counterpart;
  double dstSeconds;
  std::int64_t dstSize;
  bool archiveOnly;
  double tolerance;
  bool expected;
};

// Reference date for the date rules: At(1000).
using R = SourceRule;
const RuleCase kRuleCases[] = {
    {"newer: equal times", R::Newer, 100, 5, 32, true, 100, 5, false, 0, false},
    {"newer: one second newer beats any tolerance", R::Newer, 101, 5, 32, true, 100, 5, false, 5,
     true},
    {"newer: older", R::Newer, 99, 5, 32, true, 100, 5, false, 0, false},
    {"older: equal times", R::Older, 100, 5, 32, true, 100, 5, false, 0, false},
    {"older: older", R::Older, 99, 5, 32, true, 100, 5, false, 0, true},
    {"larger: larger", R::Larger, 100, 6, 32, true, 100, 5, false, 0, true},
    {"larger: equal", R::Larger, 100, 5, 32, true, 100, 5, false, 0, false},
    {"smaller: smaller", R::Smaller, 100, 4, 32, true, 100, 5, false, 0, true},
    {"smaller: larger", R::Smaller, 100, 6, 32, true, 100, 5, false, 0, false},
    {"no selection: counterpart", R::NoSelection, 100, 5, 32, true, 100, 5, false, 0, true},
    {"unequal: 90 s apart, tolerance 1", R::Unequal, 190, 5, 32, true, 100, 5, false, 1, true},
    {"unequal: 90 s apart, tolerance 2", R::Unequal, 190, 5, 32, true, 100, 5, false, 2, false},
    {"unequal: 90 s apart, tolerance exactly 1.5", R::Unequal, 190, 5, 32, true, 100, 5, false, 1.5,
     false},
    {"unequal: 60 s back, tolerance exactly 1", R::Unequal, 40, 5, 32, true, 100, 5, false, 1,
     false},
    {"unequal: one byte more, huge tolerance", R::Unequal, 100, 6, 32, true, 100, 5, false, 1e9,
     true},
    {"unequal: identical, tolerance 0", R::Unequal, 100, 5, 32, true, 100, 5, false, 0, false},
    {"unequal: one second, tolerance 0", R::Unequal, 101, 5, 32, true, 100, 5, false, 0, true},
    {"unequal: NaN tolerance fails the evaluation", R::Unequal, 190, 5, 32, true, 100, 5, false,
     kNaN, false},
    {"younger: later than reference, older than counterpart", R::YoungerThanDate, 1001, 5, 32, true,
     5000, 5, false, 0, true},
    {"younger: equal to reference", R::YoungerThanDate, 1000, 5, 32, true, 0, 5, false, 0, false},
    {"older than: earlier than reference, newer than counterpart", R::OlderThanDate, 999, 5, 32,
     true, 0, 5, false, 0, true},
    {"older than: later than reference", R::OlderThanDate, 1001, 5, 32, true, 0, 5, false, 0,
     false},
    {"missing counterpart: newer", R::Newer, 100, 5, 32, false, 0, 0, false, 0, true},
    {"missing counterpart: older", R::Older, 100, 5, 32, false, 0, 0, false, 0, true},
    {"missing counterpart: larger", R::Larger, 100, 5, 32, false, 0, 0, false, 0, true},
    {"missing counterpart: smaller", R::Smaller, 100, 5, 32, false, 0, 0, false, 0, true},
    {"missing counterpart: unequal", R::Unequal, 100, 5, 32, false, 0, 0, false, 0, true},
    {"missing counterpart: younger, later", R::YoungerThanDate, 1001, 5, 32, false, 0, 0, false, 0,
     true},
    {"missing counterpart: younger, earlier", R::YoungerThanDate, 999, 5, 32, false, 0, 0, false, 0,
     false},
    {"missing counterpart: older than, earlier", R::OlderThanDate, 999, 5, 32, false, 0, 0, false,
     0, true},
    {"missing counterpart: older than, equal", R::OlderThanDate, 1000, 5, 32, false, 0, 0, false, 0,
     false},
    {"archive only: clear bit under no selection", R::NoSelection, 100, 5, 0, true, 100, 5, true, 0,
     false},
    {"archive only: clear bit, new file", R::NoSelection, 100, 5, 1, false, 0, 0, true, 0, false},
    {"archive only: clear bit under younger", R::YoungerThanDate, 1001, 5, 0, false, 0, 0, true, 0,
     false},
    {"archive only: set bit", R::NoSelection, 100, 5, 33, true, 100, 5, true, 0, true},
    {"archive only: set bit, rule fails", R::Newer, 100, 5, 32, true, 100, 5, true, 0, false},
    {"without archive only the bits play no part", R::NoSelection, 100, 5, 0, true, 100, 5, false,
     0, true},
};

TEST(SelectionRules, SourceRuleTable) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.state.ReferenceDate = At(1000);
    f.state.SourceFiles.Append("sub/Bericht.DOC", c.srcSize, At(c.srcSeconds), c.srcAttrs);
    f.state.DestFiles.Append("other.doc", 1, At(0), 0);
    if (c.counterpart) f.state.DestFiles.Append("SUB/bericht.doc", c.dstSize, At(c.dstSeconds), 0);
    EXPECT_EQ(CheckSourceRule(f.ctx, 0, c.rule, c.archiveOnly, c.tolerance), c.expected);
  }
}

TEST(SelectionRules, UnreadableTimeMakesTheRuleFail) {
  EngineFixture f;
  f.state.ReferenceDate = At(0);
  f.state.SourceFiles.Append("a", 1, kNaN, 32);
  f.state.DestFiles.Append("a", 1, At(0), 32);
  for (SourceRule rule : {R::Newer, R::Older, R::Unequal, R::YoungerThanDate, R::OlderThanDate})
    EXPECT_FALSE(CheckSourceRule(f.ctx, 0, rule, false, 0)) << int(rule);
}

TEST(SelectionRules, DestRuleTable) {
  struct {
    std::uint8_t rule;
    bool counterpart, expected;
  } const cases[] = {{0, true, true},   {0, false, true}, {1, true, true},
                     {1, false, false}, {2, true, false}, {2, false, true}};
  for (const auto& c : cases) {
    EngineFixture f;
    f.state.SourceFiles.Append("Dir/File.TXT", 1, At(0), 32);
    if (c.counterpart) f.state.DestFiles.Append("dir/file.txt", 1, At(0), 32);
    EXPECT_EQ(CheckDestRule(f.ctx, 0, c.rule), c.expected) << int(c.rule) << c.counterpart;
  }
}

// Test runs only: nothing on disk is touched, so the roots need not exist.
struct HandleFixture : EngineFixture {
  HandleFixture() {
    state.SourceRoot = "/nonexistent-src/";
    state.DestRoot = "/nonexistent-dst/";
    state.SourceRule = R::Newer;
    state.DestRule = 0;
    ctx.options.live.shortLog = false;
    ctx.options.live.rowsOnlyCopied = false;
    state.SourceFiles.Append("new.txt", 10, At(100), 32);   // no counterpart
    state.SourceFiles.Append("Same.txt", 20, At(100), 32);  // equal time: not newer
    state.SourceFiles.Append("newer.txt", 30, At(200), 32);
    state.DestFiles.Append("same.TXT", 21, At(100), 0);
    state.DestFiles.Append("newer.txt", 31, At(100), 0);
  }
  void RunAll() {
    for (std::size_t j = 0; j < state.SourceFiles.Count(); ++j) HandleSourceEntry(ctx, j, false);
  }
};

TEST(HandleSourceEntry, VerboseLogNamesTheCriteriaAndTheTransfer) {
  HandleFixture f;
  f.state.DestRule = 1;  // only files that exist there
  f.RunAll();
  const std::vector<std::string> expected = {
      "Quelle: new.txt erfüllt die Kriterien für das Kopieren",
      "Ziel: <nicht existent> erfüllt nicht die Kriterien für das Kopieren",
      "Quelle: Same.txt erfüllt nicht die Kriterien für das Kopieren",
      "Quelle: newer.txt erfüllt die Kriterien für das Kopieren",
      "Ziel: newer.txt erfüllt die Kriterien für das Kopieren",
      "Kopiert würde /nonexistent-src/newer.txt auf /nonexistent-dst/newer.txt",
  };
  EXPECT_EQ(f.Lines(), expected);
  EXPECT_EQ(f.ctx.Copied, 1u);
}

TEST(HandleSourceEntry, LogSwitchesGateTheCriteriaLines) {
  struct {
    bool logOn, shortForm;
    long criteria, transfers;
  } const cases[] = {{true, false, 5, 2}, {true, true, 0, 2}, {false, false, 0, 0}};
  for (const auto& c : cases) {
    HandleFixture f;
    f.ctx.options.live.log = c.logOn;
    f.ctx.options.live.shortLog = c.shortForm;
    f.RunAll();
    EXPECT_EQ(f.LinesStartingWith("Quelle: ") + f.LinesStartingWith("Ziel: "), c.criteria);
    EXPECT_EQ(f.LinesStartingWith("Kopiert würde "), c.transfers);
    EXPECT_EQ(f.ctx.Copied, 2u);  // counting does not depend on the log
  }
}

TEST(HandleSourceEntry, RowsShowWhatTheScanFoundAndFollowTheSwitches) {
  {
    HandleFixture f;
    f.RunAll();
    ASSERT_EQ(f.host.rows.size(), 3u);
    const ResultRow& fresh = f.host.rows[0];
    EXPECT_EQ(fresh.sourceName, "new.txt");
    EXPECT_EQ(ResultDateText(fresh.sourceSize, fresh.sourceDate, f.ctx.format),
              DateTimeText(At(100), f.ctx.format));
    EXPECT_EQ(ResultSizeText(fresh.sourceSize), "10");
    EXPECT_EQ(fresh.destName, "<nicht existent>");
    EXPECT_EQ(ResultDateText(fresh.destSize, fresh.destDate, f.ctx.format), "-");
    EXPECT_EQ(ResultSizeText(fresh.destSize), "-");
    EXPECT_EQ(fresh.color, RowColor::RowWouldCopy);
    // The destination columns show the entry as scanned, not the one just appended.
    EXPECT_EQ(f.host.rows[1].destName, "same.TXT");
    EXPECT_EQ(ResultSizeText(f.host.rows[1].destSize), "21");
    EXPECT_EQ(f.host.rows[1].color, RowColor::RowUntouched);
    EXPECT_EQ(ResultSizeText(f.host.rows[2].destSize), "31");
    EXPECT_EQ(ResultDateText(f.host.rows[2].destSize, f.host.rows[2].destDate, f.ctx.format),
              DateTimeText(At(100), f.ctx.format));
    EXPECT_EQ(f.state.DestFiles.Count(), 4u);
  }
  {
    HandleFixture f;
    f.ctx.options.live.rowsOnlyCopied = true;  // only transferred files
    f.RunAll();
    ASSERT_EQ(f.host.rows.size(), 2u);
    EXPECT_EQ(f.host.rows[0].sourceName, "new.txt");
    EXPECT_EQ(f.host.rows[1].sourceName, "newer.txt");
  }
  {
    HandleFixture f;
    f.ctx.options.live.noResultWindow = true;
    f.RunAll();
    EXPECT_TRUE(f.host.rows.empty());
    EXPECT_EQ(f.ctx.Copied, 2u);
  }
}

TEST(HandleSourceEntry, MovingRunMarksEveryVisitedEntry) {
  HandleFixture f;
  f.ctx.options.moveFiles = true;
  f.RunAll();
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_EQ(f.state.SourceFiles.Path(j), ".");
    EXPECT_EQ(f.state.SourceFiles.MarkOf(j), FileTable::Mark::Move);
  }
  // Rows were made before the mark, with the source side's data.
  ASSERT_EQ(f.host.rows.size(), 3u);
  EXPECT_EQ(f.host.rows[1].sourceName, "Same.txt");
  EXPECT_EQ(ResultSizeText(f.host.rows[1].sourceSize), "20");
}

TEST(HandleSourceEntry, ToleranceIsReadForEveryEntry) {
  EngineFixture f;
  f.state.SourceRule = R::Unequal;
  f.state.DestRule = 0;
  f.state.SourceRoot = "/nonexistent-src/";
  f.state.DestRoot = "/nonexistent-dst/";
  for (const char* name : {"a", "b"}) {
    f.state.SourceFiles.Append(name, 1, At(190), 32);
    f.state.DestFiles.Append(name, 1, At(100), 32);
  }
  f.ctx.options.live.toleranceMinutes = 1;
  HandleSourceEntry(f.ctx, 0, false);
  f.ctx.options.live.toleranceMinutes = 2;  // changed during the run, e.g. by a profile
  HandleSourceEntry(f.ctx, 1, false);
  EXPECT_EQ(f.ctx.Copied, 1u);
}

}  // namespace
}  // namespace zw
