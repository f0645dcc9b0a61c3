// Times the scan of one tree: ScanTrees with the filter "*.*" over the given source
// folder and an empty destination, every file taken (hidden, system, read-only),
// as a run does. Prints the wall time of each repetition in seconds, one per line.
//
//   scan_bench SOURCE EMPTY_DEST [REPETITIONS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/platform/file_system.h"
#include "engine/quiet_host.h"
#include "engine/run_context.h"
#include "engine/scan.h"
#include "log/run_log.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE EMPTY_DEST [REPETITIONS]\n", argv[0]);
    return 2;
  }
  const int repetitions = argc > 3 ? std::atoi(argv[3]) : 1;
  zw::RunState state;
  zw::Logfile log;
  zw::QuietHost host;
  zw::RunContext ctx(state, log, host, zw::platform::RealFileSystem());
  state.IncludeHidden = state.IncludeSystem = state.IncludeReadOnly = true;
  state.CreateParentFolder = false;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    zw::ScanTrees(ctx, argv[1], argv[2], "*.*", false, false);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %zu\n", elapsed.count(), state.SourceFiles.Count());
  }
  return 0;
}
