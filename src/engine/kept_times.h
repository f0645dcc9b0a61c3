#pragma once
// Times as both roots' file systems keep them: the scans record modification times in
// whole steps of the coarser of the two resolutions, and the selection rules compare
// them clamped into the years the destination can hold. A copy onto an exFAT stick or
// a share then compares equal to its source on the next run.
#include <cstdint>
#include <ctime>

#include "common/date_time.h"
#include "common/platform/file_system.h"

namespace zw {

struct RunContext;
struct RunState;

// Probes both roots' file systems once, sets the run's time grid and, in the log's
// settings block, writes one line per root whose file system keeps less than a native
// Linux one.
void ProbeRootFileSystems(RunContext& ctx);

// t floored to a whole step of gridNs nanoseconds (1 leaves it as it is).
std::timespec OnTimeGrid(const std::timespec& t, std::int64_t gridNs);

// time clamped into the destination's years (unchanged where it keeps any).
DateTime InDestinationRange(const RunState& state, DateTime time);

// The log line describing properties for the root named side ("Quelle", "Ziel").
std::string FileSystemLine(const char* side, const platform::FileSystemProperties& properties);

}  // namespace zw
