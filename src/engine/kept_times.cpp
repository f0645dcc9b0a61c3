#include "engine/kept_times.h"

#include <algorithm>
#include <string>

#include "engine/run_context.h"

namespace zw {

namespace {

std::string ResolutionText(std::int64_t ns) {
  if (ns >= 1'000'000'000) return std::to_string(ns / 1'000'000'000) + " s";
  if (ns >= 1'000'000) return std::to_string(ns / 1'000'000) + " ms";
  if (ns >= 1000) return std::to_string(ns / 1000) + " µs";
  return std::to_string(ns) + " ns";
}

}  // namespace

std::string FileSystemLine(const char* side, const platform::FileSystemProperties& p) {
  std::string line = std::string("Dateisystem ") + side + ": " + (p.type.empty() ? "?" : p.type);
  if (p.timeResolutionNs > 1)
    line += ", Zeiten auf " + ResolutionText(p.timeResolutionNs) + " genau";
  if (p.earliestYear != 0)
    line += ", Jahre " + std::to_string(p.earliestYear) + " bis " + std::to_string(p.latestYear);
  if (!p.userXattrs) line += ", keine erweiterten Attribute";
  if (!p.acls) line += ", keine ACLs";
  if (p.nameCase == platform::NameCase::Insensitive)
    line += ", Groß-/Kleinschreibung nicht unterschieden";
  return line;
}

void ProbeRootFileSystems(RunContext& ctx) {
  RunState& state = ctx.state;
  state.SourceFs = ctx.fs.PropertiesOf(ctx.state.SourcePath);
  state.DestFs = ctx.fs.PropertiesOf(ctx.state.DestPath);
  state.FileSystemsProbed = true;
  state.TimeGridNs = std::max(state.SourceFs.timeResolutionNs, state.DestFs.timeResolutionNs);
}

std::timespec OnTimeGrid(const std::timespec& t, std::int64_t gridNs) {
  if (gridNs <= 1) return t;
  std::timespec kept = t;
  constexpr std::int64_t kSecond = 1'000'000'000;
  if (gridNs < kSecond) {
    kept.tv_nsec -= static_cast<long>(t.tv_nsec % gridNs);
    return kept;
  }
  const std::int64_t step = gridNs / kSecond;
  std::int64_t seconds = t.tv_sec;
  seconds -= ((seconds % step) + step) % step;  // floored for times before 1970 too
  kept.tv_sec = static_cast<std::time_t>(seconds);
  kept.tv_nsec = 0;
  return kept;
}

DateTime InDestinationRange(const RunState& state, DateTime time) {
  const platform::FileSystemProperties& dest = state.DestFs;
  if (dest.earliestYear == 0) return time;
  // The last time of the range on every FAT kind's two-second grid.
  const DateTime earliest = EncodeDateTime(static_cast<int>(dest.earliestYear), 1, 1);
  const DateTime latest = EncodeDateTime(static_cast<int>(dest.latestYear), 12, 31, 23, 59, 58);
  return std::clamp(time, earliest, latest);
}

}  // namespace zw
