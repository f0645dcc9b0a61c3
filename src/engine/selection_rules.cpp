#include "engine/selection_rules.h"

#include <cmath>
#include <string>

#include "engine/copy_pass.h"
#include "engine/kept_times.h"
#include "engine/outcome_report.h"
#include "engine/plan.h"
#include "engine/run_context.h"
#include "engine/transfer.h"

namespace zw {

namespace {

// Rule 5 compares time differences in whole milliseconds: the table times keep
// about a microsecond, so a difference of exactly the tolerance would otherwise
// count as larger or smaller by chance of rounding.
double DifferenceInMinutes(DateTime a, DateTime b) {
  return std::round(std::fabs(a - b) * 86400000.0) / 60000.0;
}

// counterpart: index in the destination table, or -1. A comparison that involves a
// NaN (the one way a rule can fail to evaluate) comes out false, as an error must.
bool SourceRuleHolds(const RunContext& ctx, std::size_t j, std::int64_t counterpart,
                     SourceRule rule, bool archiveOnly, double tolerance) {
  using R = SourceRule;
  const FileTable& src = ctx.state.SourceFiles;
  const FileTable& dst = ctx.state.DestFiles;
  const DateTime ts = src.Time(j);
  const DateTime reference = ctx.state.ReferenceDate;
  bool result = false;
  if (counterpart < 0) {
    // Without counterpart every comparison with it holds; the date rules still
    // compare with the reference date.
    if (rule == R::YoungerThanDate)
      result = ts > reference;
    else if (rule == R::OlderThanDate)
      result = ts < reference;
    else
      result = rule <= R::Unequal;
  } else {
    const auto d = static_cast<std::size_t>(counterpart);
    // Between the two files, times as the destination can hold them.
    const DateTime kept = InDestinationRange(ctx.state, ts);
    const DateTime td = InDestinationRange(ctx.state, dst.Time(d));
    switch (rule) {
      case R::Newer:
        result = kept > td;
        break;
      case R::Older:
        result = kept < td;
        break;
      case R::Larger:
        result = src.Size(j) > dst.Size(d);
        break;
      case R::Smaller:
        result = src.Size(j) < dst.Size(d);
        break;
      case R::NoSelection:
        result = true;
        break;
      case R::Unequal:
        result = src.Size(j) != dst.Size(d) || DifferenceInMinutes(kept, td) > tolerance;
        break;
      case R::YoungerThanDate:
        result = ts > reference;
        break;
      case R::OlderThanDate:
        result = ts < reference;
        break;
      default:
        result = false;
        break;
    }
  }
  if (archiveOnly && (src.Attributes(j) & platform::kArchive) == 0) result = false;
  return result;
}

bool DestRuleHolds(std::int64_t counterpart, std::uint8_t rule) {
  switch (rule) {
    case 0:
      return true;
    case 1:
      return counterpart >= 0;
    case 2:
      return counterpart < 0;
    default:
      return false;
  }
}

}  // namespace

std::int64_t CaseTwinOf(const RunContext& ctx, std::size_t j) {
  return ctx.state.DestFoldsCase ? ctx.state.SourceFiles.EarlierSpellingOf(j) : -1;
}

std::int64_t CounterpartOf(const RunContext& ctx, std::size_t j) {
  if (CaseTwinOf(ctx, j) >= 0) return -1;
  return ctx.state.DestFiles.Find(ctx.state.SourceFiles.Path(j));
}

std::string_view CopyOntoPath(const RunContext& ctx, std::size_t j) {
  const std::int64_t counterpart = CounterpartOf(ctx, j);
  return counterpart >= 0 ? ctx.state.DestFiles.Path(static_cast<std::size_t>(counterpart))
                          : ctx.state.SourceFiles.Path(j);
}

bool CheckSourceRule(const RunContext& ctx, std::size_t j, SourceRule rule, bool archiveOnly,
                     double tolerance) {
  return SourceRuleHolds(ctx, j, CounterpartOf(ctx, j), rule, archiveOnly, tolerance);
}

bool CheckDestRule(const RunContext& ctx, std::size_t j, std::uint8_t rule) {
  return DestRuleHolds(CounterpartOf(ctx, j), rule);
}

SourceEntryPlan PlanSourceEntry(const RunContext& ctx, std::size_t j) {
  const RunState& state = ctx.state;
  const std::int64_t twin = CaseTwinOf(ctx, j);
  SourceEntryPlan plan;
  plan.counterpart = twin >= 0 ? -1 : state.DestFiles.Find(state.SourceFiles.Path(j));
  if (!SourceRuleHolds(ctx, j, plan.counterpart, state.SourceRule, ctx.options.onlyArchiveBitSet,
                       ctx.options.live.toleranceMinutes))
    plan.decision = CopyDecision::SkipSourceRule;
  else if (!DestRuleHolds(plan.counterpart, state.DestRule))
    plan.decision = CopyDecision::SkipDestRule;
  else if (twin >= 0)
    plan.decision = CopyDecision::RefuseCaseTwin;
  else if (ctx.options.moveFiles)
    plan.decision = CopyDecision::Move;
  else
    plan.decision = plan.counterpart >= 0 ? CopyDecision::Overwrite : CopyDecision::Copy;
  return plan;
}

bool WouldTransfer(const RunContext& ctx, std::size_t j) {
  return !ctx.state.SourceFiles.IsMarked(j) && Transfers(PlanSourceEntry(ctx, j).decision);
}

CopyDecision HandleSourceEntry(RunContext& ctx, std::size_t j, bool realRun, CopyPassState& pass) {
  // The decision is made before the entry's transfer step appends to the destination
  // table, so the counterpart it found stays the entry's.
  const SourceEntryPlan plan = PlanSourceEntry(ctx, j);
  ReportSourceDecision(ctx, j, plan);
  const RowColor color =
      Transfers(plan.decision) ? TransferFile(ctx, j, realRun, pass) : RowColor::RowUntouched;
  ReportSourceRow(ctx, j, plan.counterpart, color);
  if (ctx.options.moveFiles) ctx.state.SourceFiles.SetMark(j, FileTable::Mark::Move);
  return plan.decision;
}

CopyDecision HandleSourceEntry(RunContext& ctx, std::size_t j, bool realRun) {
  CopyPassState alone;
  return HandleSourceEntry(ctx, j, realRun, alone);
}

}  // namespace zw
