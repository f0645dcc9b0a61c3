#pragma once
// The run commands of the main window: Kopieren (real run), Test (test run),
// Abbrechen and Rescan. A run checks its input, captures the options, writes the
// settings block, scans, dumps the tables, walks the source table in the copy pass,
// runs the deletion passes, writes the summary and performs the closing steps.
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

// Input check and option capture; true when the run may continue.
bool ValidateRunInput(RunContext& ctx);
// Copy pass, deletion passes, summary and the closing steps.
RunOutcome ExecuteRun(RunContext& ctx, bool realRun);

}  // namespace zw
