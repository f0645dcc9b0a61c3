#include "session/terminal_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/run_state.h"

namespace zw {

namespace {

// Redrawn at most this often; a terminal over ssh should not be flooded.
constexpr auto kDrawInterval = std::chrono::milliseconds(200);

bool IsTerminal(std::FILE* out) {
  if (!out || !::isatty(::fileno(out))) return false;
  const char* term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
}

std::size_t Columns(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::string Duration(double seconds) {
  const auto total = static_cast<long long>(seconds < 0 ? 0 : seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

TerminalProgress::TerminalProgress(const RunState& state, std::FILE* out)
    : state_(state), out_(out), active_(IsTerminal(out)), start_(Clock::now()) {}

TerminalProgress::~TerminalProgress() { Clear(); }

void TerminalProgress::Status(int panel) {
  if (!active_) return;
  if (panel == 1 && inPass_) ++copied_;
  Draw();
}

void TerminalProgress::Progress(std::uint64_t done, std::uint64_t total) {
  if (!active_) return;
  if (total == 0) {
    inPass_ = false;
    return;
  }
  const FileTable& table = state_.SourceFiles;
  if (!inPass_ || done < done_) {
    // A new copy pass: its total of bytes, once.
    inPass_ = true;
    passStart_ = Clock::now();
    done_ = 0;
    copied_ = 0;
    bytesDone_ = 0;
    bytesTotal_ = 0;
    scannedAtPass_ = table.Count() + state_.DestFiles.Count();
    for (std::size_t i = 0; i < table.Count(); ++i)
      bytesTotal_ += static_cast<std::uint64_t>(table.Size(i));
  }
  for (std::uint64_t i = done_; i < done && i < table.Count(); ++i)
    bytesDone_ += static_cast<std::uint64_t>(table.Size(static_cast<std::size_t>(i)));
  done_ = done;
  total_ = total;
  Draw();
}

std::string TerminalProgress::Line(std::size_t columns) const {
  const Clock::time_point now = Clock::now();
  // The copy pass appends to the destination table; what was scanned is fixed then.
  const std::size_t scanned =
      inPass_ ? scannedAtPass_ : state_.SourceFiles.Count() + state_.DestFiles.Count();
  // Short enough for 80 columns, and plain ASCII so that cutting it to a narrower
  // terminal cuts no character: "20000 durchsucht, 11602/20000 kopiert, 27,6/47,7 MB,
  // Zeit 0:01, Rest ~0:02".
  std::string line = std::to_string(scanned) + " durchsucht";
  if (inPass_) {
    line += ", " + std::to_string(copied_) + "/" + std::to_string(total_) + " kopiert, " +
            Megabytes(bytesDone_) + "/" + Megabytes(bytesTotal_) + " MB";
  }
  line += ", Zeit " + Duration(Seconds(now - start_));
  if (inPass_ && done_ > 0) {
    // By bytes where there are any, else by entries.
    const double part = bytesTotal_ > 0
                            ? static_cast<double>(bytesDone_) / static_cast<double>(bytesTotal_)
                            : static_cast<double>(done_) / static_cast<double>(total_);
    if (part > 0) line += ", Rest ~" + Duration(Seconds(now - passStart_) * (1.0 - part) / part);
  }
  if (columns > 1 && line.size() > columns - 1) line.resize(columns - 1);
  return line;
}

void TerminalProgress::Draw() {
  const Clock::time_point now = Clock::now();
  if (shown_ && now - lastDraw_ < kDrawInterval) return;
  lastDraw_ = now;
  const std::string line = "\r" + Line(Columns(out_)) + "\033[K";
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  shown_ = true;
}

void TerminalProgress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace zw
