#include "session/headless_host.h"

#include <gtest/gtest.h>

#include <csignal>

#include "common/platform/stop_signal.h"
#include "common/platform/testing/stop_signal_reset.h"

namespace zw {
namespace {

TEST(HeadlessHost, AStopSignalAbortsAtThePollingPointInsteadOfKilling) {
  HeadlessHost host;
  bool aborted = false;
  host.onStopSignal = [&aborted] { aborted = true; };
  platform::InstallStopSignalHandlers();
  host.ProcessEvents();
  EXPECT_FALSE(aborted);

  std::raise(SIGTERM);  // handled: the test process lives on
  EXPECT_TRUE(platform::StopSignalReceived());
  host.ProcessEvents();
  EXPECT_TRUE(aborted);
  platform::ResetStopSignal();
}

}  // namespace
}  // namespace zw
