#pragma once
// The run commands of the main window: Kopieren (real run), Test (test run),
// Abbrechen and Rescan. A run checks its input, captures the options, writes the
// settings block, scans, dumps the tables, then plans and executes: the copy pass
// decides on each source entry as it reaches it and carries the decision out, each
// deletion pass is planned when it starts and then carried out. A test run makes
// the same plan and reports it instead. The run ends with the summary and the
// closing steps; its outcome holds the plan (see engine/plan.h).
#include "engine/run_context.h"
#include "engine/run_outcome.h"

namespace zw {

// Kopieren: a real run. Returns when the run has ended (completed, aborted, or
// refused by the input check), with what it did. Does nothing while a run is in
// progress (RunEnd::Ignored).
RunOutcome Kopierenbutclick(RunContext& ctx);
// Test: the same steps, touching no file.
RunOutcome Testbutclick(RunContext& ctx);
// Abbrechen: asks the running operation to stop.
void Abbrechenbutclick(RunContext& ctx);
// Rescan: both trees reload their folder structure.
void Rescambutclick(RunContext& ctx);

// The input check, then ctx.options settled (a blank filter as "*.*", the rule
// indexes in range, handed back to its source) and captured into the run state;
// true when the run may continue.
bool ValidateRunInput(RunContext& ctx);
// Copy pass, deletion passes (each planned, then carried out or in a test run
// reported), summary and the closing steps.
RunOutcome ExecuteRun(RunContext& ctx, bool realRun);

}  // namespace zw
