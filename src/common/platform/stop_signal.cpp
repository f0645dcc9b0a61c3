#include "common/platform/stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace zw::platform {

namespace {

volatile std::sig_atomic_t stopReceived = 0;

extern "C" void OnStopSignal(int) { stopReceived = 1; }

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool StopSignalReceived() { return stopReceived != 0; }

void ResetStopSignal() { stopReceived = 0; }

}  // namespace zw::platform
