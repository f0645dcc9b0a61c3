#pragma once
// The deletion passes after the copy pass: source files without counterpart in the
// destination table, then destination files whose path the source scan did not
// find. One pass, run for either side. Only files are deleted, never folders.
#include <cstddef>
#include <string>

#include "engine/entry_outcome.h"
#include "engine/row_color.h"
#include "engine/run_host.h"

namespace zw {

struct RunContext;

enum class PassEnd : std::uint8_t {
  Completed,
  Aborted,
  // Nothing deleted: the other side's scan could not read every folder, or found no
  // file at all (a missing or empty destination, an empty source) while this pass had
  // files to delete; or the source pass could not sync the destination's copies to
  // its disk (counted as a failure).
  Skipped,
};

struct PassResult {
  PassEnd end = PassEnd::Completed;
  std::string notice;  // why it was skipped, as the log and status panel 0 show it
};

class DeletionPlan;

// Carries out (a real run) or reports (a test run) the plan of a deletion pass made
// just now: a plan a guard stopped is reported skipped, a large deletion in a real
// run is asked about first.
PassResult CarryOutDeletionPlan(RunContext& ctx, const DeletionPlan& plan, bool realRun);
// Plans the pass that deletes on side and carries it out. otherSideFoundFiles: the
// scan of the other side recorded at least one unmarked entry.
PassResult DeletionPass(RunContext& ctx, Side side, bool realRun, bool otherSideFoundFiles);

// One deletion step on entry i of side, without its report (a test run deletes
// nothing).
DeletionOutcome CarryOutDeletion(RunContext& ctx, Side side, std::size_t i, bool realRun);
// The step reported; its row colour.
RowColor DeleteEntry(RunContext& ctx, Side side, std::size_t i, bool realRun);

// The title line a pass writes to the log before its entries.
const char* DeletionTitle(Side side);

}  // namespace zw
