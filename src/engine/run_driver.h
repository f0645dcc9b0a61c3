#pragma once
// The run commands of the main window: Kopieren (real run), Test (test run),
// Abbrechen and Rescan. A run checks its input, captures the options, writes the
// settings block, scans, dumps the tables, walks the source table in the copy pass,
// runs the deletion passes, writes the summary and performs the closing steps.
#include "engine/run_context.h"

namespace zw {

// Kopieren: a real run. Returns when the run has ended (completed, aborted, or
// refused by the input check). Does nothing while a run is in progress.
void Kopierenbutclick(RunContext& ctx);
// Test: the same steps, touching no file.
void Testbutclick(RunContext& ctx);
// Abbrechen: asks the running operation to stop.
void Abbrechenbutclick(RunContext& ctx);
// Rescan: both trees reload their folder structure.
void Rescambutclick(RunContext& ctx);

// Input check and option capture; true when the run may continue.
bool ValidateRunInput(RunContext& ctx);
// Copy pass, deletion passes, summary and the closing steps.
void ExecuteRun(RunContext& ctx, bool realRun);

}  // namespace zw
