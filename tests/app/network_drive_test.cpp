// Command-line mode with a network drive, against a private Samba server, session
// bus and keyring: the share is connected at the start with the stored user and the
// keyring's password, jobs copy onto the letter's path and back, the end removes the
// mapping, and the password is written into no file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/network_session.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

using test::NetworkSession;
using test::TempTree;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* kFailed = "Netzwerklaufwerk kann nicht verbunden werden!";

class NetworkDriveBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    net = NetworkSession::Get(whyNot);
    if (!net) GTEST_SKIP() << "no private network session: " << whyNot;
    home = tree.MakeFolder("home") + "/";
  }
  // The network dialog's stored fields; password only as an older settings file had it.
  void StoreNetworkFields(const std::string& share, const std::string& oldPassword = "") {
    tree.Write(
        "home/.config/Haselwerk/zwilling/Zwilling/zwilling.ini",
        "[Check]\r\nWroteSuccesful=1\r\n\r\n[Netzwerklaufwerksform]\r\nSektionVorhanden=1\r\n"
        "buchstabe=Z:\r\nnetzwerklaufwerk=" +
            share + "\r\nbenutzername=" + net->User() + "\r\n" +
            (oldPassword.empty() ? "" : "passwort=" + oldPassword + "\r\n"));
  }
  // Job n with the source rule ("optionen": 4 no selection, 5 Ungleich) and the time tolerance.
  static std::string Job(int n, const std::string& source, const std::string& destination,
                         bool archive, int rule = 4, int toleranceMinutes = 0) {
    const std::string num = std::to_string(n);
    return "[Optionen" + num +
           "]\r\nSektionVorhanden=1\r\nfilter=*.*\r\noptionen=" + std::to_string(rule) +
           "\r\nauswahl=0\r\nSource=" + source + "\r\nDestination=" + destination +
           "\r\n\r\n[Einstellungen" + num +
           "]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\narchvbit=" +
           (archive ? "1" : "0") + "\r\nmaxminutes=" + std::to_string(toleranceMinutes) +
           "\r\n\r\n";
  }
  test::ProcessResult Run(const std::string& jobs, int count) {
    tree.Write("jobs/Netz.zwjob", "[Check]\r\nWroteSuccesful=1\r\n\r\n" + jobs +
                                      "[Allgemein]\r\nAnzahl=" + std::to_string(count) + "\r\n");
    return test::RunZwilling({tree.Path("jobs/Netz.zwjob")}, home, tree.Root(), 120,
                             {"DBUS_SESSION_BUS_ADDRESS=" + net->BusAddress(),
                              "XDG_RUNTIME_DIR=" + net->RuntimeFolder()});
  }
  std::string Letter() const { return net->RuntimeFolder() + "/zwilling/Z"; }
  // Whether the letter leads to a folder (after the end it leads nowhere).
  bool LetterLeadsSomewhere() const {
    struct stat info {};
    return ::stat(Letter().c_str(), &info) == 0;
  }
  // Mounts GVfs still holds (its FUSE folder lists one entry per mount).
  std::size_t Mounts() const {
    std::size_t n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(net->RuntimeFolder() + "/gvfs", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
      ++n;
    return n;
  }

  NetworkSession* net = nullptr;
  TempTree tree;
  std::string home;
};

TEST_F(NetworkDriveBatchTest, ConnectsAtStartCopiesOntoTheShareAndBackAndRemovesTheMapping) {
  tree.Write("src/a.txt", "Inhalt a");
  tree.Write("src/Unterordner/b.txt", "Inhalt b");
  tree.MakeFolder("back");
  // The first start still finds the password in the settings file (an older version
  // kept it there): it connects with it and moves it into the keyring.
  StoreNetworkFields(net->Unc(), "geheim");
  const auto first = Run(
      Job(1, tree.Path("src"), Letter(), false) + Job(2, Letter(), tree.Path("back"), false), 2);
  EXPECT_EQ(first.exitStatus, 0) << first.errorOutput << tree.Read("jobs/Netz.log");
  EXPECT_EQ(first.errorOutput, "");
  EXPECT_EQ(ReadFile(net->ShareFolder() + "/Unterordner/b.txt"), "Inhalt b");
  EXPECT_EQ(tree.Read("back/a.txt"), "Inhalt a");
  EXPECT_EQ(tree.Read("back/Unterordner/b.txt"), "Inhalt b");
  EXPECT_FALSE(LetterLeadsSomewhere());  // the end removes the mapping
  EXPECT_EQ(Mounts(), 0u);               // and the mount it made

  // The next start connects with the keyring's password alone. The share keeps no
  // archive bit; the state database keeps it instead, so the reset succeeds.
  const auto second = Run(Job(1, Letter(), tree.Path("back2"), true), 1);
  EXPECT_EQ(second.exitStatus, 0) << second.errorOutput << tree.Read("jobs/Netz.log");
  EXPECT_EQ(second.errorOutput.find(kFailed), std::string::npos) << second.errorOutput;
  EXPECT_EQ(tree.Read("back2/a.txt"), "Inhalt a");
  EXPECT_EQ(tree.Read("jobs/Netz.log").find("Dabei trat ein Fehler auf"), std::string::npos);
  EXPECT_FALSE(LetterLeadsSomewhere());

  // Whole seconds on the share: "Ungleich" with a tolerance finds the copies unchanged.
  const auto third = Run(Job(1, tree.Path("src"), Letter(), false, 5, 1), 1);
  EXPECT_EQ(third.exitStatus, 0) << third.errorOutput;
  EXPECT_NE(tree.Read("jobs/Netz.log").find("0 Dateien kopiert"), std::string::npos)
      << tree.Read("jobs/Netz.log");

  EXPECT_EQ(test::FilesHolding(tree.Root(), "geheim"), std::vector<std::string>{});
  EXPECT_EQ(second.errorOutput.find("geheim"), std::string::npos);
}

TEST_F(NetworkDriveBatchTest, WrongPasswordAndClosedPortFailOnceWithTheMessage) {
  tree.Write("src/a.txt", "a");
  // The wrong password on the URI form of the share, then a port where nothing listens.
  std::string uri = "smb://" + net->Unc().substr(2);
  std::replace(uri.begin(), uri.end(), '\\', '/');
  for (const std::string& remote : {uri, net->ClosedPortUnc()}) {
    // The letter still leads to another folder (a mapping this run did not make).
    tree.Write("anderes/bleibt.txt", "da");
    std::filesystem::create_directories(net->RuntimeFolder() + "/zwilling");
    std::filesystem::remove(Letter());
    std::filesystem::create_directory_symlink(tree.Path("anderes"), Letter());
    StoreNetworkFields(remote, "falsch");
    const auto result = Run(Job(1, tree.Path("src"), tree.Path("dst"), false), 1);
    EXPECT_EQ(result.exitStatus, 1)
        << result.errorOutput;  // although the job did not need the share
    EXPECT_EQ(tree.Read("dst/a.txt"), "a");
    EXPECT_EQ(tree.Read("anderes/bleibt.txt"), "da");  // only the link was changed
    EXPECT_EQ(result.errorOutput, "Fehler: " + std::string(kFailed) + "\n") << remote;
    // The log beside the script says so too.
    EXPECT_NE(tree.Read("jobs/Netz.log").find(kFailed), std::string::npos)
        << tree.Read("jobs/Netz.log");
    EXPECT_FALSE(LetterLeadsSomewhere());
    EXPECT_EQ(test::FilesHolding(tree.Root(), "falsch"), std::vector<std::string>{});
  }
}

TEST_F(NetworkDriveBatchTest, JobOntoAnUnconnectedLetterFailsInsteadOfWritingLocally) {
  tree.Write("src/a.txt", "a");
  StoreNetworkFields(net->ClosedPortUnc(), "falsch");
  const auto result = Run(Job(1, tree.Path("src"), Letter() + "/Sicherung", false), 1);
  EXPECT_EQ(result.exitStatus, 1) << result.errorOutput;
  EXPECT_NE(result.errorOutput.find(kFailed), std::string::npos);
  EXPECT_FALSE(LetterLeadsSomewhere());
  EXPECT_EQ(test::FilesHolding(net->RuntimeFolder() + "/zwilling", "a"),
            std::vector<std::string>{});
}

// The share resets a copy's time when it is closed; the copy's time is set again, so a
// second run finds every file unchanged, under "Nur neuere" and under "Ungleich" without
// tolerance, sub-second source times included.
TEST_F(NetworkDriveBatchTest, SecondRunOntoTheShareCopiesNothing) {
  tree.Write("src/a.txt", "Inhalt a", 1'600'000'000, 123'456'789);
  tree.Write("src/Unterordner/b.txt", "Inhalt b", 1'500'000'001, 999'999'999);
  StoreNetworkFields(net->Unc(), "geheim");
  const std::string onShare = Letter() + "/Sicherung";
  const auto first = Run(Job(1, tree.Path("src"), onShare, false), 1);
  ASSERT_EQ(first.exitStatus, 0) << first.errorOutput << tree.Read("jobs/Netz.log");
  struct stat copy {};
  ASSERT_EQ(::stat((net->ShareFolder() + "/Sicherung/a.txt").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, 1'600'000'000);
  for (const int rule : {0, 5}) {
    const auto again = Run(Job(1, tree.Path("src"), onShare, false, rule), 1);
    EXPECT_EQ(again.exitStatus, 0) << again.errorOutput;
    EXPECT_NE(tree.Read("jobs/Netz.log").find("0 Dateien kopiert"), std::string::npos)
        << "rule " << rule << "\n"
        << tree.Read("jobs/Netz.log");
  }
}

}  // namespace
}  // namespace zw
