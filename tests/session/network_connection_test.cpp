// The network dialog's behaviour without its window, on a fake drive and store:
// when an attempt is made, with which texts, the corrections on close, the password
// in the store and never in the settings file.
#include "session/network_connection.h"

#include <gtest/gtest.h>

#include <memory>

#include "persistence/ini_file.h"
#include "session/application.h"
#include "support/fake_network.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using platform::NetworkFailure;
using test::FakeCredentialStore;
using test::FakeNetworkDrive;

class NetworkConnectionTest : public ::testing::Test {
 protected:
  // The dialog's creation as at program start: fields restored, password from the
  // store, the attempt of step 5 (its messages collected).
  void Start() {
    MakeApplication();
    NetworkFormCreate(*app, *connection);
    ConnectAtStart(*connection, [this](const std::string& text) { messages.push_back(text); });
  }
  void MakeApplication() {
    app = std::make_unique<Application>(platform::RealFileSystem());
    app->paths.SettingsFile = SettingsFile();
    connection = std::make_unique<NetworkConnection>(app->network, drive, &store);
  }
  std::string SettingsFile() const { return tree.Path("zwilling.ini"); }
  void Stop() { NetworkFormDestroy(*app, *connection, std::nullopt); }
  // The OK button: the attempt, then the closing corrections.
  void Ok() {
    if (!connection->Connect()) messages.push_back(std::string(kNetworkConnectFailed));
    connection->CloseCorrections();
  }
  void StoreSettings(const std::string& letter, const std::string& share, const std::string& user) {
    tree.Write("zwilling.ini",
               "[Check]\r\nWroteSuccesful=1\r\n\r\n[Netzwerklaufwerksform]\r\nSektionVorhanden="
               "1\r\nbuchstabe=" +
                   letter + "\r\nnetzwerklaufwerk=" + share + "\r\nbenutzername=" + user + "\r\n");
  }
  std::string SettingsText() const { return tree.Read("zwilling.ini"); }

  test::TempTree tree;
  FakeNetworkDrive drive;
  FakeCredentialStore store;
  std::unique_ptr<Application> app;
  std::unique_ptr<NetworkConnection> connection;
  std::vector<std::string> messages;
};

TEST_F(NetworkConnectionTest, FirstStartAndEmptyCredentialsMakeNoAttempt) {
  Start();  // no stored state: "Benutzername"
  EXPECT_TRUE(drive.connects.empty());
  Ok();
  EXPECT_TRUE(drive.connects.empty());
  EXPECT_TRUE(messages.empty());

  // User and password empty, letter unchanged since creation: step 2 matches the empty memory.
  StoreSettings("Z:", "\\\\nas\\daten", "");
  Start();
  Ok();
  EXPECT_TRUE(drive.connects.empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(NetworkConnectionTest, StartConnectsWithTheStoredUserAndKeyringPassword) {
  StoreSettings("Z:", "\\\\nas\\daten", "anna");
  store.entries["anna@\\\\nas\\daten"] = "geheim";
  Start();
  ASSERT_EQ(drive.connects.size(), 1u);
  EXPECT_EQ(drive.connects[0].remote, "\\\\nas\\daten");
  EXPECT_EQ(drive.connects[0].localName, "Z:");
  EXPECT_EQ(drive.connects[0].user, "anna");
  EXPECT_EQ(drive.connects[0].password, "geheim");
  // At start the memory holds the letter but no user: the old mapping of the letter goes first.
  EXPECT_EQ(drive.disconnects, std::vector<std::string>{"Z:"});
  EXPECT_TRUE(messages.empty());

  Stop();
  EXPECT_EQ(drive.disconnects.back(), "Z:");
  EXPECT_TRUE(drive.mapped.empty());
  EXPECT_EQ(SettingsText().find("geheim"), std::string::npos);
  EXPECT_EQ(store.entries["anna@\\\\nas\\daten"], "geheim");
}

TEST_F(NetworkConnectionTest, FailedAttemptShowsTheMessageOnceAndIsNotRepeated) {
  for (const NetworkFailure failure : {NetworkFailure::LoginRefused, NetworkFailure::TimedOut,
                                       NetworkFailure::NoLocalPath, NetworkFailure::Unreachable}) {
    drive = FakeNetworkDrive();
    drive.failure = failure;
    drive.waitsPerCall = 3;
    int waits = 0;
    drive.whileWaiting = [&] { ++waits; };
    messages.clear();
    StoreSettings("Z:", "\\\\nas\\daten", "anna");
    Start();
    EXPECT_EQ(messages, std::vector<std::string>{"Netzwerklaufwerk kann nicht verbunden werden!"});
    EXPECT_EQ(waits, 3);
    Ok();  // unchanged data: no new attempt, no message
    EXPECT_EQ(drive.connects.size(), 1u);
    EXPECT_EQ(messages.size(), 1u);
  }
}

TEST_F(NetworkConnectionTest, PasswordIsStoredOnlyAfterTheShareAcceptedIt) {
  StoreSettings("Z:", "\\\\nas\\daten", "anna");
  store.entries["anna@\\\\nas\\daten"] = "alt";
  Start();
  // A mistyped password is refused: the stored one stays.
  drive.failure = NetworkFailure::LoginRefused;
  app->network.Passwort = "falsch";
  Ok();
  Stop();
  EXPECT_EQ(store.entries["anna@\\\\nas\\daten"], "alt");
  // Nor one that found the share mounted already, unchecked by the server.
  drive = FakeNetworkDrive();
  drive.passwordUnchecked = true;
  Start();
  app->network.Passwort = "ungeprüft";
  Ok();
  Stop();
  EXPECT_EQ(store.entries["anna@\\\\nas\\daten"], "alt");
  EXPECT_TRUE(store.writes.empty());

  // A password that connected one share is not stored for another share that never
  // connected; once that one connects, it is.
  drive = FakeNetworkDrive();
  Start();
  app->network.Passwort = "neu";
  Ok();
  app->network.Netzwerklaufwerk = "\\\\nas\\fotos";
  drive.failure = NetworkFailure::Unreachable;
  Ok();  // never connected: the new key gets nothing
  Stop();
  EXPECT_EQ(store.entries.count("anna@\\\\nas\\fotos"), 0u);
  EXPECT_EQ(store.entries["anna@\\\\nas\\daten"], "alt");
  drive = FakeNetworkDrive();
  Start();  // the new share, now reachable
  app->network.Passwort = "neu";
  Ok();
  Stop();
  EXPECT_EQ(store.entries["anna@\\\\nas\\fotos"], "neu");
}

TEST_F(NetworkConnectionTest, LetterAndBackslashCorrectionsOnClose) {
  Start();
  app->network.Benutzername = "anna";
  app->network.Netzwerklaufwerk = "\\\\nas\\daten\\\\";
  Ok();
  // The attempt used the texts as typed: the initial Z without colon, two backslashes.
  ASSERT_EQ(drive.connects.size(), 1u);
  EXPECT_EQ(drive.connects[0].localName, "Z");
  EXPECT_EQ(drive.connects[0].remote, "\\\\nas\\daten\\\\");
  EXPECT_EQ(app->network.Buchstabe, "Z:");
  EXPECT_EQ(app->network.Netzwerklaufwerk, "\\\\nas\\daten\\");  // one backslash only

  app->network.Buchstabe = "z:";
  Ok();
  ASSERT_EQ(drive.connects.size(), 2u);
  EXPECT_EQ(drive.connects[1].localName, "Z:");  // upper case for the attempt
  EXPECT_EQ(app->network.Buchstabe, "z:");       // the field keeps its case
  EXPECT_EQ(app->network.Netzwerklaufwerk, "\\\\nas\\daten");
  Ok();  // the corrected path is a new text: one more attempt, then nothing changes
  Ok();
  EXPECT_EQ(drive.connects.size(), 3u);

  app->network.Buchstabe.clear();
  app->network.Netzwerklaufwerk.clear();
  connection->CloseCorrections();
  EXPECT_EQ(app->network.Buchstabe, "");
  EXPECT_EQ(app->network.Netzwerklaufwerk, "");
}

TEST_F(NetworkConnectionTest, ChangesOfPasswordLetterAndShare) {
  StoreSettings("X:", "\\\\nas\\daten", "anna");
  store.entries["anna@\\\\nas\\daten"] = "geheim";
  Start();
  ASSERT_EQ(drive.mapped.count("X:"), 1u);

  // Only the password: the letter's mapping is removed before the new attempt.
  drive.disconnects.clear();
  app->network.Passwort = "neu";
  Ok();
  EXPECT_EQ(drive.disconnects, std::vector<std::string>{"X:"});
  EXPECT_EQ(drive.connects.back().password, "neu");

  // Another letter: Y mapped, X left as it is.
  drive.disconnects.clear();
  app->network.Buchstabe = "Y:";
  Ok();
  EXPECT_TRUE(drive.disconnects.empty());
  EXPECT_EQ(drive.mapped.count("X:"), 1u);
  EXPECT_EQ(drive.mapped.count("Y:"), 1u);

  // Another share behind the same letter and credentials is connected too.
  app->network.Netzwerklaufwerk = "\\\\nas\\fotos";
  Ok();
  EXPECT_EQ(drive.mapped["Y:"], "\\\\nas\\fotos");

  Stop();  // the end removes the current letter only
  EXPECT_EQ(drive.disconnects.back(), "Y:");
  EXPECT_EQ(drive.mapped.count("X:"), 1u);
  EXPECT_EQ(drive.mapped.count("Y:"), 0u);
  // The new password is stored under the new share's key; the file holds none.
  EXPECT_EQ(store.entries["anna@\\\\nas\\fotos"], "neu");
  EXPECT_EQ(SettingsText().find("neu"), std::string::npos);
  EXPECT_EQ(SettingsText().find("geheim"), std::string::npos);
}

TEST_F(NetworkConnectionTest, UnreachableStoreKeepsTheFieldAndReportsOnlyWhenAsked) {
  // An older settings file still holding the password: the field keeps it.
  tree.Write("zwilling.ini",
             "[Check]\r\nWroteSuccesful=1\r\n\r\n[Netzwerklaufwerksform]\r\nSektionVorhanden=1\r\n"
             "benutzername=anna\r\npasswort=alt\r\n");
  store.unreachable = true;
  std::vector<std::string> notices;
  MakeApplication();
  connection->storeNotice = [&](const std::string& text) { notices.push_back(text); };
  NetworkFormCreate(*app, *connection);
  EXPECT_EQ(app->network.Passwort, "alt");
  ConnectAtStart(*connection, [this](const std::string& text) { messages.push_back(text); });
  EXPECT_EQ(drive.connects.at(0).password, "alt");
  Stop();
  EXPECT_TRUE(store.entries.empty());
  ASSERT_EQ(notices.size(), 2u);  // read and write, each once
  EXPECT_EQ(notices[0].find("alt"), std::string::npos);
  EXPECT_EQ(SettingsText().find("alt"), std::string::npos);  // moved out of the file
}

TEST_F(NetworkConnectionTest, EntryUnseenAtStartIsNotRemovedAndEmptyPasswordRemovesIt) {
  StoreSettings("Z:", "\\\\nas\\daten", "anna");
  store.unreachable = true;  // locked at start
  Start();
  store.unreachable = false;
  store.entries["anna@\\\\nas\\daten"] = "geheim";
  Stop();
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(store.entries.size(), 1u);

  // Read at start, emptied by the user: the entry goes.
  Start();
  EXPECT_EQ(app->network.Passwort, "geheim");
  app->network.Passwort.clear();
  Stop();
  EXPECT_TRUE(store.entries.empty());
}

}  // namespace
}  // namespace zw
