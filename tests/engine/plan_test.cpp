#include "engine/plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/deletion.h"
#include "engine/run_driver.h"
#include "engine/run_outcome.h"
#include "engine_fixture.h"
#include "run_fixture.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

constexpr std::time_t kOld = 1600000000;
constexpr std::time_t kNew = 1700000000;

struct PlanFixture : test::RunFixture {
  explicit PlanFixture(bool sourceFiles = true) {
    if (sourceFiles) {
      t.Write("src/new.txt", "n", kNew);
      t.Write("src/s/newer.txt", "b-new", kNew);
      t.Write("src/s/t/same.txt", "c", kOld);
    }
    t.Write("dst/s/newer.txt", "b-old", kOld);
    t.Write("dst/s/t/same.txt", "c", kOld);
    t.Write("dst/orphan.txt", "o", kOld);
    main.Optionen = 0;  // only newer files
  }
};

// What a plan says, by path, so that the plans of two runs over the same trees compare.
struct PlanByPath {
  std::map<std::string, CopyDecision> copy;
  std::vector<std::pair<Side, std::string>> deleted;
  std::vector<std::pair<Side, std::string>> keptNeverHeld;
  bool operator==(const PlanByPath&) const = default;
};

PlanByPath ByPath(const RunState& state, const RunPlan& plan) {
  PlanByPath out;
  for (std::size_t j = 0; j < state.SourceFiles.Count(); ++j)
    out.copy[std::string(state.SourceFiles.RecordedPath(j))] = plan.copy.At(j);
  for (const DeletionPlan& pass : plan.deletions) {
    const FileTable& table = pass.side() == Side::Source ? state.SourceFiles : state.DestFiles;
    for (std::size_t i = 0; i < table.Count(); ++i) {
      if (pass.At(i) == DeletionStep::Delete)
        out.deleted.emplace_back(pass.side(), std::string(table.RecordedPath(i)));
      if (pass.At(i) == DeletionStep::KeepNeverHeld)
        out.keptNeverHeld.emplace_back(pass.side(), std::string(table.RecordedPath(i)));
    }
  }
  return out;
}

// The test run plans what the real run then carries out, entry for entry; the
// deletion passes are planned after the copy pass, from what it copied.
TEST(RunPlan, TestRunAndRealRunMakeTheSamePlan) {
  using D = CopyDecision;
  struct Case {
    const char* name;
    int auswahl;
    bool moving;
    bool archiveOnly;
    PlanByPath expected;
  };
  const std::vector<Case> cases = {
      {"every file",
       0,
       false,
       true,
       {{{"new.txt", D::Copy}, {"s/newer.txt", D::Overwrite}, {"s/t/same.txt", D::SkipSourceRule}},
        {{Side::Dest, "orphan.txt"}},
        {}}},
      // The source orphan stays: under the archive option only a file this destination
      // once held is deleted from the source.
      {"only those the destination has",
       1,
       false,
       true,
       {{{"new.txt", D::SkipDestRule},
         {"s/newer.txt", D::Overwrite},
         {"s/t/same.txt", D::SkipSourceRule}},
        {{Side::Dest, "orphan.txt"}},
        {{Side::Source, "new.txt"}}}},
      {"only those the destination has, archive bits aside",
       1,
       false,
       false,
       {{{"new.txt", D::SkipDestRule},
         {"s/newer.txt", D::Overwrite},
         {"s/t/same.txt", D::SkipSourceRule}},
        {{Side::Source, "new.txt"}, {Side::Dest, "orphan.txt"}},
        {}}},
      {"moving",
       0,
       true,
       true,
       {{{"new.txt", D::Move}, {"s/newer.txt", D::Move}, {"s/t/same.txt", D::SkipSourceRule}},
        {},
        {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture f;
    f.main.Auswahl = c.auswahl;
    f.main.Deletecheck = c.moving;
    f.main.Archivbit = c.archiveOnly;
    f.settings.Delquelle = true;
    f.settings.Delziel = !c.moving;  // a moving run refuses the destination pass

    const RunOutcome test = Testbutclick(f.ctx);
    ASSERT_EQ(test.end, RunEnd::Completed);
    ASSERT_NE(test.plan, nullptr);
    const PlanByPath planned = ByPath(f.state, *test.plan);
    EXPECT_EQ(planned.copy, c.expected.copy);
    EXPECT_EQ(planned.deleted, c.expected.deleted);
    EXPECT_EQ(planned.keptNeverHeld, c.expected.keptNeverHeld);
    EXPECT_EQ(test.plan->deletions.size(), c.moving ? 1u : 2u);
    EXPECT_FALSE(f.t.Exists("dst/new.txt"));  // nothing carried out

    const RunOutcome real = Kopierenbutclick(f.ctx);
    ASSERT_EQ(real.end, RunEnd::Completed);
    ASSERT_NE(real.plan, nullptr);
    EXPECT_EQ(ByPath(f.state, *real.plan), planned);
    EXPECT_EQ(real.deleted, test.deleted);
    EXPECT_EQ(real.copied, test.copied);
    EXPECT_EQ(f.t.Exists("dst/orphan.txt"), c.moving);  // carried out
  }
}

// The deletion boxes are read when each pass would start: ticked or cleared while
// the copy pass runs, they decide which passes are planned.
TEST(RunPlan, DeletionBoxesChangedDuringTheCopyPassDecide) {
  struct Case {
    const char* name;
    bool destAtStart, destDuringCopy, sourceDuringCopy;
    std::vector<Side> planned;
  };
  const std::vector<Case> cases = {
      {"destination box ticked", false, true, false, {Side::Dest}},
      {"destination box cleared", true, false, false, {}},
      {"source box ticked", false, false, true, {Side::Source}},
  };
  for (const Case& c : cases) {
    for (const bool realRun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (realRun ? ", Kopieren" : ", Test"));
      PlanFixture f;
      f.main.Archivbit = false;
      f.settings.Delziel = c.destAtStart;
      f.host.onProcessEvents = [&] {
        if (f.ctx.Copied == 0) return;
        f.ctx.options.live.deleteDestOrphans = c.destDuringCopy;
        f.ctx.options.live.deleteSourceOrphans = c.sourceDuringCopy;
      };
      const RunOutcome outcome = realRun ? Kopierenbutclick(f.ctx) : Testbutclick(f.ctx);
      ASSERT_NE(outcome.plan, nullptr);
      std::vector<Side> planned;
      for (const DeletionPlan& pass : outcome.plan->deletions) planned.push_back(pass.side());
      EXPECT_EQ(planned, c.planned);
      EXPECT_EQ(f.Logged(DeletionTitle(Side::Dest)), c.destDuringCopy);
      EXPECT_EQ(f.Logged(DeletionTitle(Side::Source)), c.sourceDuringCopy);
      EXPECT_EQ(outcome.deleted, c.destDuringCopy ? 1u : 0u);  // orphan.txt
    }
  }
}

// A pass that a guard stops plans no deletion, whatever its side would lose.
TEST(RunPlan, GuardedPassPlansNothing) {
  PlanFixture f(false);  // the source shows no file: the destination pass is guarded
  f.settings.Delziel = true;
  const RunOutcome outcome = Testbutclick(f.ctx);
  ASSERT_NE(outcome.plan, nullptr);
  ASSERT_EQ(outcome.plan->deletions.size(), 1u);
  const DeletionPlan& pass = outcome.plan->deletions[0];
  EXPECT_EQ(pass.skipped(), "Löschen übersprungen, weil das Quellverzeichnis leer ist");
  EXPECT_EQ(pass.Deletions(), 0u);
  for (std::size_t i = 0; i < f.state.DestFiles.Count(); ++i)
    EXPECT_EQ(pass.At(i), DeletionStep::Keep);
}

}  // namespace
}  // namespace zw
