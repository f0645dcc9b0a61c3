// The GVfs network drive against a private Samba server on loopback.
#include "common/platform/services/gvfs_network_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/network_session.h"

namespace zw::platform {
namespace {

using test::NetworkSession;

class GvfsNetworkDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    net = NetworkSession::Get(whyNot);
    if (!net) GTEST_SKIP() << "no private network session: " << whyNot;
  }
  std::string Letter(const std::string& name) const {
    return net->RuntimeFolder() + "/zwilling/" + name;
  }
  bool IsLink(const std::string& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }
  // The letter is a link that leads nowhere.
  bool Unconnected(const std::string& name) const {
    char target[4096];
    const ssize_t n = ::readlink(Letter(name).c_str(), target, sizeof target);
    return n > 0 && std::string(target, static_cast<std::size_t>(n)) == kUnconnectedTarget;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  NetworkSession* net = nullptr;
};

TEST_F(GvfsNetworkDriveTest, ConnectsTheLetterToTheShareAndDisconnectsIt) {
  GvfsNetworkDrive drive(kNetworkCallBound);
  int waits = 0;
  drive.whileWaiting = [&] { ++waits; };
  std::ofstream(net->ShareFolder() + "/on-share.txt") << "vom Server";

  const NetworkResult connected = drive.Connect(net->Unc(), "Z", net->User(), net->Password());
  ASSERT_TRUE(connected.Ok()) << connected.detail;
  EXPECT_TRUE(IsLink(Letter("Z")));
  EXPECT_EQ(Read(Letter("Z") + "/on-share.txt"), "vom Server");
  std::ofstream(Letter("Z") + "/from-client.txt") << "vom Client";
  EXPECT_EQ(Read(net->ShareFolder() + "/from-client.txt"), "vom Client");
  EXPECT_GT(waits, 0);

  ASSERT_TRUE(drive.Disconnect("Z").Ok());
  EXPECT_TRUE(Unconnected("Z"));
  // Unmounted: GVfs no longer lists a folder for the share.
  EXPECT_FALSE(drive.Connect(net->Unc(), "Y", net->User(), "falsch").Ok());
}

TEST_F(GvfsNetworkDriveTest, WrongPasswordIsRefusedAfterOneAttempt) {
  GvfsNetworkDrive drive(kNetworkCallBound);
  const NetworkResult result = drive.Connect(net->Unc(), "Z", net->User(), "falsch");
  EXPECT_EQ(result.failure, NetworkFailure::LoginRefused) << result.detail;
  EXPECT_EQ(result.detail.find("falsch"), std::string::npos);
  EXPECT_TRUE(Unconnected("Z"));

  ASSERT_TRUE(drive.Connect(net->Unc(), "Z", net->User(), net->Password()).Ok());
  EXPECT_EQ(drive.Connect("\\\\Server", "Z", net->User(), net->Password()).failure,
            NetworkFailure::InvalidShare);
  EXPECT_TRUE(Unconnected("Z"));  // no longer the share it named before
}

TEST_F(GvfsNetworkDriveTest, ClosedPortAndSilentServerFail) {
  GvfsNetworkDrive drive(std::chrono::milliseconds(1500));
  const NetworkResult closed =
      drive.Connect(net->ClosedPortUnc(), "Z", net->User(), net->Password());
  EXPECT_EQ(closed.failure, NetworkFailure::Unreachable) << closed.detail;
  int waits = 0;
  drive.whileWaiting = [&] { ++waits; };
  const NetworkResult silent =
      drive.Connect(net->SilentServerUnc(), "Z", net->User(), net->Password());
  EXPECT_EQ(silent.failure, NetworkFailure::TimedOut) << silent.detail;
  EXPECT_GT(waits, 1);  // the caller could paint all along
  EXPECT_TRUE(Unconnected("Z"));
  // The drive still works after a call it gave up on.
  EXPECT_TRUE(drive.Connect(net->Unc(), "Z", net->User(), net->Password()).Ok());
  EXPECT_TRUE(drive.Disconnect("Z").Ok());
}

TEST_F(GvfsNetworkDriveTest, AnotherProgramsMountStaysWhenOurLetterGoes) {
  GvfsNetworkDrive other(kNetworkCallBound);
  GvfsNetworkDrive ours(kNetworkCallBound);
  ASSERT_TRUE(other.Connect(net->Unc(), "A", net->User(), net->Password()).Ok());
  ASSERT_TRUE(ours.Connect(net->Unc(), "Z", net->User(), net->Password()).Ok());
  std::ofstream(Letter("Z") + "/still.txt") << "da";
  ASSERT_TRUE(ours.Disconnect("Z").Ok());
  EXPECT_TRUE(Unconnected("Z"));
  EXPECT_EQ(Read(Letter("A") + "/still.txt"), "da");  // the other mount is still there
  EXPECT_TRUE(other.Disconnect("A").Ok());
}

// Two users of one letter (two runs, or a run and the desktop program): the first to
// end leaves link and mount to the other; a user that crashed does not count; the last
// one disconnects and unmounts.
TEST_F(GvfsNetworkDriveTest, SharedLetterIsRemovedByItsLastUserOnly) {
  GvfsNetworkDrive first(kNetworkCallBound);
  GvfsNetworkDrive second(kNetworkCallBound);
  const NetworkResult made = first.Connect(net->Unc(), "Z", net->User(), net->Password());
  ASSERT_TRUE(made.Ok()) << made.detail;
  EXPECT_TRUE(made.passwordChecked);
  // A failed attempt on a letter in use leaves the letter as the other user has it.
  EXPECT_EQ(second.Connect(net->ClosedPortUnc(), "Z", net->User(), net->Password()).failure,
            NetworkFailure::Unreachable);
  EXPECT_FALSE(Unconnected("Z"));
  const NetworkResult shared = second.Connect(net->Unc(), "Z:", net->User(), "falsch");
  ASSERT_TRUE(shared.Ok()) << shared.detail;
  EXPECT_FALSE(shared.passwordChecked);  // the mount was there: the password not tried

  ASSERT_TRUE(first.Disconnect("Z").Ok());
  std::ofstream(Letter("Z") + "/second.txt") << "noch da";
  EXPECT_EQ(Read(net->ShareFolder() + "/second.txt"), "noch da");
  // A user whose process has ended.
  std::ofstream(net->RuntimeFolder() + "/zwilling/.Z.users", std::ios::app)
      << "user 2147483646 1 1\n";

  ASSERT_TRUE(second.Disconnect("Z").Ok());
  EXPECT_TRUE(Unconnected("Z"));
  EXPECT_FALSE(std::filesystem::exists(net->RuntimeFolder() + "/zwilling/.Z.users"));
  // Unmounted: a wrong password no longer finds the mount.
  EXPECT_FALSE(first.Connect(net->Unc(), "Y", net->User(), "falsch").Ok());
}

// A mount that no user of the program made (here: left by a program instance that has
// gone) is used, and stays after the last user of the letter ends.
TEST_F(GvfsNetworkDriveTest, MountThatExistedBeforeIsNeverUnmounted) {
  {
    GvfsNetworkDrive gone(kNetworkCallBound);
    ASSERT_TRUE(gone.Connect(net->Unc(), "A", net->User(), net->Password()).Ok());
  }
  GvfsNetworkDrive ours(kNetworkCallBound);
  ASSERT_TRUE(ours.Connect(net->Unc(), "Z", net->User(), net->Password()).Ok());
  ASSERT_TRUE(ours.Disconnect("Z").Ok());
  EXPECT_TRUE(Unconnected("Z"));
  std::ofstream(Letter("A") + "/still.txt") << "da";
  EXPECT_EQ(Read(net->ShareFolder() + "/still.txt"), "da");
  // Found again with any password: the mount is still there.
  ASSERT_TRUE(ours.Connect(net->Unc(), "A", net->User(), "falsch").Ok());
  ASSERT_TRUE(ours.Disconnect("A").Ok());
  // Unmounted by hand, as its owner would (through the private session's bus).
  std::string uri = "smb://" + net->Unc().substr(2);
  std::replace(uri.begin(), uri.end(), '\\', '/');
  EXPECT_EQ(std::system(("gio mount -u '" + uri + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace zw::platform
