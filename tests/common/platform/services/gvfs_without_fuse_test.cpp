// The GVfs network drive where GVfs has no FUSE: the share mounts, but without a
// local folder a letter cannot name it, so the connection fails and the mount goes.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/platform/services/gvfs_network_drive.h"
#include "support/network_session.h"

namespace zw::platform {
namespace {

using test::NetworkSession;

bool Mounted(const std::string& unc) {
  const auto uri = ShareUri(unc);
  GFile* file = g_file_new_for_uri(uri->c_str());
  GMount* mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
  g_object_unref(file);
  if (!mount) return false;
  g_object_unref(mount);
  return true;
}

TEST(GvfsWithoutFuseTest, AMountWithoutLocalFolderIsAFailedConnection) {
  std::string whyNot;
  NetworkSession* net = NetworkSession::Get(whyNot, NetworkSession::Fuse::Off);
  if (!net) GTEST_SKIP() << "no private network session without FUSE: " << whyNot;
  GvfsNetworkDrive drive(kNetworkCallBound);
  const NetworkResult result = drive.Connect(net->Unc(), "Z", net->User(), net->Password());
  EXPECT_EQ(result.failure, NetworkFailure::NoLocalPath) << result.detail;
  EXPECT_EQ(result.missing, "gvfs-fuse");
  char target[256] = {};
  ASSERT_GT(::readlink((net->RuntimeFolder() + "/zwilling/Z").c_str(), target, sizeof target - 1),
            0);
  EXPECT_STREQ(target, kUnconnectedTarget);
  EXPECT_FALSE(Mounted(net->Unc()));  // the mount it made is gone again
}

}  // namespace
}  // namespace zw::platform
