#include "common/platform/stop_signal.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

#include "common/platform/testing/stop_signal_reset.h"

namespace zw::platform {

namespace {

// Set by the signal handler, read by the run's threads, the workers among them: a
// volatile sig_atomic_t is safe only within the thread that takes the signal. A
// lock-free atomic is both async-signal-safe and shared between threads. It carries no
// other data with it, so relaxed order is enough.
std::atomic<bool> stopReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopReceived.store(true, std::memory_order_relaxed); }

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool StopSignalReceived() { return stopReceived.load(std::memory_order_relaxed); }

void ResetStopSignal() { stopReceived.store(false, std::memory_order_relaxed); }

}  // namespace zw::platform
