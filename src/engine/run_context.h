#pragma once
// Everything one run works with: the run state, the options, the log, the host, the
// file system, the locale formats and the clock, plus the run's counters. The
// engine's routines take it by reference; tests build as many as they like.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/format_settings.h"
#include "common/platform/file_system.h"
#include "common/platform/rooted_file_system.h"
#include "engine/row_color.h"
#include "engine/run_host.h"
#include "engine/run_memory.h"
#include "engine/run_options.h"
#include "engine/run_state.h"
#include "engine/versions.h"
#include "log/run_log.h"

namespace zw {

struct RunContext {
  RunContext(RunState& s, Logfile& l, RunHost& h, platform::FileSystem& f)
      : state(s), log(l), host(h), fs(f) {}

  // Collaborators.
  RunState& state;
  Logfile& log;
  RunHost& host;
  // The file system the context was made with, seen beneath the roots of the run in
  // progress (from the moment they are anchored to its end). Usable from a const
  // context, as the file system it stands for is.
  mutable platform::RootedFileSystem fs;
  FormatSettings format;
  std::function<DateTime()> now = CurrentDateTime;
  // Called at the end of a real run whose backup number advanced, with the new
  // number, so that the persistence layer can store it at once. Returns what could
  // not be stored, as one line for the user, or empty.
  std::function<std::string(std::int32_t)> backupNumberAdvanced;
  // Workers that copy ahead in a real copy run: -1 chooses from the processors, 0
  // copies one file after another.
  int copyWorkers = -1;
  // What the runs remember between them; null: every run knows nothing (a full copy,
  // and no source deletion under the archive option).
  StateStore* store = nullptr;

  // What the run goes by. Taken from optionsSource at run start, when there is one;
  // its live part from it again at each polling point.
  RunOptions options;
  RunOptionsSource* optionsSource = nullptr;

  // Counters (run fields of the main window).
  std::uint32_t Copied = 0;   // entries that reached the transfer step
  std::uint32_t Total = 0;    // unmarked source entries the copy pass visited
  std::uint32_t Fehler = 0;   // failed transfers and deletions
  std::uint32_t Deleted = 0;  // deletion steps taken

  // Working state of the run in progress.
  DateTime& Zeit = state.Zeit;  // last progress text of the transfer step (kept across runs)
  // Shared by the scan's and the folder listing's SecondsSinceLastVisit (kept across runs).
  DateTime& lastVisit = state.lastVisit;
  // The files and bytes after which a batch of moves has its sources removed.
  std::size_t moveBatchFiles = 2000;
  std::int64_t moveBatchBytes = std::int64_t{1} << 30;
  // The run's use of the store, from the scans to the end of the run.
  RunMemoryState memory;
  // The versions this run keeps of what it replaces and deletes.
  RunVersions versions;

  // Refuses the run: shows message as an error and keeps it as the refusal's reason.
  // Returns false, so that a check can end with "return ctx.Refuse(...)".
  bool Refuse(std::string message) {
    state.Refusal = std::move(message);
    host.ShowError(state.Refusal);
    return false;
  }

  // A polling point: the host shows what is pending and takes the user's input, and
  // the run takes the changes of its live options.
  void ProcessEvents() {
    host.ProcessEvents();
    if (optionsSource) optionsSource->Poll(options.live);
  }

  // The log switches, read at the moment a line would be written.
  bool LogOn() const { return options.live.log; }
  bool Verbose() const { return options.live.log && !options.live.shortLog; }
  void Log(std::string_view line) {
    if (LogOn()) log.Add(line);
  }
  // The line that says why the step before failed.
  void LogError(const std::error_code& error) {
    if (LogOn()) log.Add(ErrorLine(error));
  }
  void LogVerbose(std::string_view line) {
    if (Verbose()) log.Add(line);
  }
};

}  // namespace zw
