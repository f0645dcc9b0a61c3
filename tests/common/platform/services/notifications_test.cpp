// Without a session bus a notification is nothing, at once.
#include "common/platform/services/notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "support/child_process.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

TEST(NotificationsTest, NoBusMeansNothingAndNoDelay) {
  test::TempTree tree;
  // XDG_RUNTIME_DIR without a bus socket, and no bus address: where a timer job of
  // a user without a desktop session looks.
  const int status = test::RunInChild({{"XDG_RUNTIME_DIR", tree.MakeFolder("runtime")}}, [] {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto start = std::chrono::steady_clock::now();
    const bool sent = platform::SessionBusNotifier().Notify({"Zwilling: x.zwjob", "1 Job", true});
    const auto took = std::chrono::steady_clock::now() - start;
    return !sent && took < std::chrono::milliseconds(500) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace zw
