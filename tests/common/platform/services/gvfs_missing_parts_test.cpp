// The GVfs network drive where GIO has no GVfs at all (an empty GIO module folder):
// the failure names the packages to install.
#include <gtest/gtest.h>

#include "common/platform/services/gvfs_network_drive.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

namespace zw::platform {
namespace {

TEST(GvfsMissingPartsTest, WithoutGvfsTheFailureNamesItsPackages) {
  test::TempTree tree;
  const std::string runtime = tree.MakeFolder("run");
  // In a child: GIO picks its VFS once per process.
  const int status = test::RunInChild(
      {{"GIO_MODULE_DIR", tree.MakeFolder("no-modules")},
       {"XDG_RUNTIME_DIR", runtime},
       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/no-bus"}},
      [] {
        GvfsNetworkDrive drive(kNetworkCallBound);
        const NetworkResult result = drive.Connect("\\\\127.0.0.1\\daten", "Z", "anna", "x");
        if (result.failure != NetworkFailure::NotSupported) return 1;
        return result.missing == "gvfs, gvfs-backends" ? 0 : 2;
      });
  EXPECT_EQ(status, 0) << "1: another failure, 2: another text of what is missing";
}

}  // namespace
}  // namespace zw::platform
