#pragma once
// A run context with its own state, option models, log and recording host, for the
// engine's tests. The clock is a field the test moves; formats are German.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "common/format_settings.h"
#include "common/platform/file_system.h"
#include "engine/run_context.h"
#include "support/recording_host.h"

namespace zw::test {

struct EngineFixture {
  explicit EngineFixture(platform::FileSystem& fs = platform::RealFileSystem())
      : ctx(state, main, settings, log, host, fs) {
    ctx.format = FormatSettings::German();
    ctx.now = [this] { return clock; };
  }

  RunState state;
  MainWindowOptions main;
  SettingsOptions settings;
  Logfile log;
  RecordingHost host;
  RunContext ctx;
  DateTime clock = EncodeDateTime(2024, 6, 1, 12, 0, 0);

  const std::vector<std::string>& Lines() const { return log.Entries(); }
  bool Logged(std::string_view line) const {
    return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
  }
  // Number of log entries that begin with prefix.
  long LinesStartingWith(std::string_view prefix) const {
    return std::count_if(Lines().begin(), Lines().end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
  }
};

// A date-time some seconds after a fixed moment.
inline DateTime At(double seconds) {
  return EncodeDateTime(2024, 5, 1, 8, 0, 0) + seconds / 86400.0;
}

}  // namespace zw::test
