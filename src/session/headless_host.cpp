#include "session/headless_host.h"

#include "common/platform/stop_signal.h"

namespace zw {

void HeadlessHost::ProcessEvents() {
  if (onStopSignal && platform::StopSignalReceived()) onStopSignal();
}

void HeadlessHost::Write(const std::string& line) {
  // Folder names can hold control characters; none reaches the terminal raw.
  std::string clean;
  clean.reserve(line.size() + 1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
    const auto u = static_cast<unsigned char>(c);
    clean += (u < 0x20 && c != '\n' && c != '\t') || u == 0x7F ? '?' : c;
  }
  clean += '\n';
  if (progress) progress->Clear();
  std::fputs(clean.c_str(), out_);
  std::fflush(out_);
}

void HeadlessHost::ShowError(const std::string& message) { Write("Fehler: " + message); }

}  // namespace zw
