#pragma once
// A run context with its own state, option models, log and recording host, for the
// engine's tests. A run takes its options from the models at its start; a test that
// changes an option during the run, or calls a step without the run start, sets it in
// ctx.options. The clock is a field the test moves; formats are German.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "common/format_settings.h"
#include "common/platform/file_system.h"
#include "engine/run_context.h"
#include "engine/window_run_options.h"
#include "support/log_entries.h"
#include "support/recording_host.h"

namespace zw::test {

struct EngineFixture {
  explicit EngineFixture(platform::FileSystem& fs = platform::RealFileSystem())
      : ctx(state, log, host, fs) {
    ctx.optionsSource = &source;
    ctx.format = FormatSettings::German();
    ctx.now = [this] { return clock; };
  }

  RunState state;
  MainWindowOptions main;
  SettingsOptions settings;
  ModelOptionsSource source{main, settings, ModelOptionsSource::LivePolls::Keep};
  Logfile log;
  RecordingHost host;
  RunContext ctx;
  DateTime clock = EncodeDateTime(2024, 6, 1, 12, 0, 0);

  // A further context on this fixture's state, options and log.
  RunContext ContextFor(RunHost& otherHost, platform::FileSystem& fs) {
    RunContext other(state, log, otherHost, fs);
    other.optionsSource = &source;
    return other;
  }

  std::vector<std::string> Lines() const { return LogEntries(log); }
  bool Logged(std::string_view line) const {
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Number of log entries that begin with prefix.
  long LinesStartingWith(std::string_view prefix) const {
    const std::vector<std::string> lines = Lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
  }
};

// A date-time some seconds after a fixed moment.
inline DateTime At(double seconds) {
  return EncodeDateTime(2024, 5, 1, 8, 0, 0) + seconds / 86400.0;
}

}  // namespace zw::test
