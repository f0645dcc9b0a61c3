#pragma once
// The progress of an unattended run for a user watching it in a terminal: one line
// on standard error, redrawn in place (files scanned, files copied of the total,
// bytes, elapsed time, an estimate of the time left), removed before any message
// and at the end. Nothing at all is written when the stream is not a terminal, so
// the logs of cron jobs stay clean.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zw {

struct RunState;

class TerminalProgress {
 public:
  // Reads the scan's tables from state; draws on out only when it is a terminal.
  explicit TerminalProgress(const RunState& state, std::FILE* out = stderr);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  bool Active() const { return active_; }

  // What the run shows in the status bar: panel 1 names each file the transfer
  // step takes.
  void Status(int panel);
  // The copy pass is at entry done of total; total 0 ends the pass.
  void Progress(std::uint64_t done, std::uint64_t total);
  // Removes the line (before a message is written, and at the end).
  void Clear();

  // The text of the line as it would be drawn now (for a terminal columns wide).
  std::string Line(std::size_t columns) const;

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  const RunState& state_;
  std::FILE* out_;
  bool active_ = false;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point lastDraw_{};
  // The copy pass in hand.
  bool inPass_ = false;
  Clock::time_point passStart_{};
  std::uint64_t done_ = 0, total_ = 0, copied_ = 0;
  std::uint64_t bytesDone_ = 0, bytesTotal_ = 0;
  std::size_t scannedAtPass_ = 0;
};

}  // namespace zw
