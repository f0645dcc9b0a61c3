// The update check against local HTTPS servers with a CA made for the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStatusBar>
#include <cstdlib>
#include <memory>

#include "persistence/settings_paths.h"
#include "support/https_test_server.h"
#include "support/temp_tree.h"
#include "ui/http_client.h"
#include "ui/info_dialog.h"
#include "ui/ui_hooks.h"
#include "ui/update_settings.h"
#include "ui/update_test_support.h"

namespace zw::ui {
namespace {

using zw::test::HttpsTestServer;
using zw::test::TestCertificates;

class UpdateCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificates = new TestCertificates;
    server = new HttpsTestServer(*certificates);
    wrongHost = new HttpsTestServer(*certificates, false);
  }
  static void TearDownTestSuite() {
    delete wrongHost;
    delete server;
    delete certificates;
  }

  void SetUp() override {
    ASSERT_TRUE(certificates->ok() && server->ok() && wrongHost->ok())
        << "test CA or HTTPS server missing";
    UpdateSettings& s = CurrentUpdateSettings();
    s = DefaultUpdateSettings();
    s.CaCertificateFile = QString::fromStdString(certificates->CaFile());
    s.UpdateBaseUrl = QString::fromStdString(server->Url("files"));
    s.TransferTimeoutMs = 5000;
    std::remove(server->root.Path("zwilling.ver").c_str());
    std::remove(server->root.Path("zwilling.zip").c_str());
    std::remove(server->root.Path("requests.log").c_str());
    hooks.Install();
  }
  void TearDown() override {
    ResetHooks();
    CurrentUpdateSettings() = DefaultUpdateSettings();
  }

  // The check as the menu command runs it, German.
  void Check() {
    Tinfodialog dialog(FormatSettings::German());
    dialog.Zipname = QStringLiteral("zwilling.zip");
    dialog.Getnewversionclick();
    lastStatus = dialog.Statusbar->currentMessage();
  }
  QString Question(const char* server) const {
    return QStringLiteral("Version 3,02, auf dem Server ist %1.\nAktualisieren?")
        .arg(QLatin1String(server));
  }

  static TestCertificates* certificates;
  static HttpsTestServer* server;
  static HttpsTestServer* wrongHost;
  zw::test::LanguageScope german{"de_DE.UTF-8"};
  UpdateHooks hooks;
  QString lastStatus;
};

TestCertificates* UpdateCheckTest::certificates = nullptr;
HttpsTestServer* UpdateCheckTest::server = nullptr;
HttpsTestServer* UpdateCheckTest::wrongHost = nullptr;

TEST_F(UpdateCheckTest, SameVersionOnTheServerIsNoUpdate) {
  server->root.Write("zwilling.ver", "3,02\r\n");
  Check();
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(hooks.messages[0].text,
            QStringLiteral("Derzeit befindet sich keine aktuellere Version auf dem Server"));
  // HEAD, then GET of the version file, with the check's headers.
  const std::string agent = DefaultUpdateSettings().UpdateUserAgent.toStdString();
  EXPECT_EQ(server->root.Read("requests.log"), "HEAD\t/files/zwilling.ver\t" + agent +
                                                   "\ttext/html, */*\n"
                                                   "GET\t/files/zwilling.ver\t" +
                                                   agent + "\ttext/html, */*\n");
  EXPECT_EQ(lastStatus, QStringLiteral("Heruntergeladen 6 von 6 Bytes"));
}

TEST_F(UpdateCheckTest, ADistributionsPackageIsUpdatedByThePackageManager) {
  server->root.Write("zwilling.ver", "9,00\r\n");
  CurrentUpdateSettings().PackageManaged = true;
  Check();
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(
      hooks.messages[0].text,
      QStringLiteral("Neue Versionen von Zwilling kommen über die Paketverwaltung des Systems."));
  EXPECT_FALSE(server->root.Exists("requests.log")) << "the server was asked";
}

TEST_F(UpdateCheckTest, AnOlderServerVersionIsOfferedToo) {
  for (const char* version : {"3,01", "3.02", "4"}) {
    server->root.Write("zwilling.ver", version);
    hooks.messages.clear();
    hooks.answerYes = false;
    Check();
    const char* shown = std::string(version) == "3,01"   ? "3,01"
                        : std::string(version) == "3.02" ? "3,00"
                                                         : "4,00";
    ASSERT_EQ(hooks.messages.size(), 1u) << version;
    EXPECT_EQ(hooks.messages[0].kind, MessageKind::Question);
    EXPECT_EQ(hooks.messages[0].text, Question(shown)) << version;
    EXPECT_TRUE(hooks.fileDialogs.empty());
  }
}

TEST_F(UpdateCheckTest, EveryFailureToReadTheVersionOffersNothing) {
  struct Case {
    const char* name;
    const char* versionFile;  // nullptr: none on the server
    std::string base;
    QString caFile;
    int timeoutMs;
  };
  const QString ca = QString::fromStdString(certificates->CaFile());
  const Case cases[] = {
      {"version file missing (404)", nullptr, server->Url("files"), ca, 5000},
      {"empty version file", "", server->Url("files"), ca, 5000},
      {"blank before the digits", " 3,10\n", server->Url("files"), ca, 5000},
      {"untrusted certificate", "3,10\n", server->Url("files"), QString(), 5000},
      {"wrong host name", "3,10\n", wrongHost->Url("files"), ca, 5000},
      {"server never answers", "3,10\n", server->Url("hang"), ca, 300},
      {"redirect to plain HTTP elsewhere", "3,10\n", server->Url("redirect-away"), ca, 5000},
      {"plain HTTP to another machine", "3,10\n", "http://192.0.2.1/download/", ca, 300},
      {"nothing listening", "3,10\n", "https://127.0.0.1:1/download/", ca, 5000},
  };
  for (const Case& c : cases) {
    std::remove(server->root.Path("zwilling.ver").c_str());
    if (c.versionFile) server->root.Write("zwilling.ver", c.versionFile);
    UpdateSettings& s = CurrentUpdateSettings();
    s.UpdateBaseUrl = QString::fromStdString(c.base);
    s.CaCertificateFile = c.caFile;
    s.TransferTimeoutMs = c.timeoutMs;
    hooks.messages.clear();
    hooks.answerYes = true;
    Check();
    ASSERT_EQ(hooks.messages.size(), 1u) << c.name;
    EXPECT_EQ(hooks.messages[0].kind, MessageKind::Information) << c.name;
    EXPECT_EQ(hooks.messages[0].text, "Die Version auf dem Server konnte nicht ermittelt werden.")
        << c.name;
    EXPECT_TRUE(hooks.fileDialogs.empty()) << c.name << ": nothing downloaded";
  }
}

TEST_F(UpdateCheckTest, ARedirectOnTheSameServerIsFollowed) {
  server->root.Write("zwilling.ver", "3,02\n");
  CurrentUpdateSettings().UpdateBaseUrl = QString::fromStdString(server->Url("redirect-local"));
  Check();
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0].kind, MessageKind::Information);
}

TEST_F(UpdateCheckTest, NoContentLengthShowsMinusOneAsTheTotal) {
  server->root.Write("zwilling.ver", "3,02\n");
  CurrentUpdateSettings().UpdateBaseUrl = QString::fromStdString(server->Url("nolength"));
  Check();
  EXPECT_EQ(lastStatus, QStringLiteral("Heruntergeladen 5 von -1 Bytes"));
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.messages[0].kind, MessageKind::Information);
}

TEST_F(UpdateCheckTest, YesDownloadsTheArchiveStoresItAsZipOpensItAndInstructs) {
  const char bytes[] = "PK\x03\x04\x00\xff binary \r\n archive";
  const std::string archive(bytes, sizeof bytes - 1);
  server->root.Write("zwilling.ver", "3,10\n");
  server->root.Write("zwilling.zip", archive);
  zw::test::TempTree target;
  for (const char* chosen : {"update.txt", "update"}) {
    target.Write("update.zip", "an older archive");
    hooks.Reset();
    hooks.fileDialogAnswer = QString::fromStdString(target.Path(chosen));
    Check();
    EXPECT_EQ(target.List(), std::vector<std::string>{"update.zip"}) << chosen;
    EXPECT_EQ(target.Read("update.zip"), archive) << chosen;
    ASSERT_EQ(hooks.fileDialogs.size(), 1u);
    const FileDialogRequest& request = hooks.fileDialogs[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, QStringLiteral("Alles (*.*)"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("zip"));
    EXPECT_EQ(request.initialPath.toStdString(),
              ChangeFileExt(QCoreApplication::applicationFilePath().toStdString(), ".zip"));
    EXPECT_EQ(hooks.Opened(), target.Path("update.zip") + "\n");
    ASSERT_EQ(hooks.messages.size(), 2u);
    EXPECT_EQ(hooks.messages[1].text,
              QStringLiteral(
                  "Installierte Version 3,02\nVersion auf dem Server 3,10\n"
                  "Bitte beenden Sie nun zuerst dieses Programm.\n"
                  "Danach entpacken Sie nun die Dateien im Zip Archiv in ihr Programmverzeichnis"));
  }
  EXPECT_EQ(lastStatus, QStringLiteral("Heruntergeladen 24 von 24 Bytes"));
}

TEST_F(UpdateCheckTest, OpenerFailureIsShownBeforeTheInstructions) {
  server->root.Write("zwilling.ver", "3,10\n");
  server->root.Write("zwilling.zip", "PK");
  zw::test::TempTree target;
  hooks.fileDialogAnswer = QString::fromStdString(target.Path("z.zip"));
  hooks.openerExitCode = 3;
  Check();
  ASSERT_EQ(hooks.messages.size(), 3u);
  EXPECT_EQ(hooks.messages[1].text, QStringLiteral("ZIP Entpacker kann nicht geöffnet werden !"));
  EXPECT_TRUE(hooks.messages[2].text.startsWith(QStringLiteral("Installierte Version 3,02")));
}

TEST_F(UpdateCheckTest, CancelledSaveEndsSilentlyAndFailuresAfterYesAreConnectionProblems) {
  server->root.Write("zwilling.ver", "3,10\n");
  server->root.Write("zwilling.zip", "PK");
  hooks.fileDialogAnswer.clear();
  Check();
  EXPECT_EQ(hooks.messages.size(), 1u);
  EXPECT_EQ(hooks.fileDialogs.size(), 1u);

  zw::test::TempTree target;
  hooks.Reset();
  hooks.fileDialogAnswer = QString::fromStdString(target.Path("missing folder/update.zip"));
  Check();
  ASSERT_EQ(hooks.messages.size(), 2u);
  EXPECT_EQ(hooks.messages[1].text, QStringLiteral("Problem beim Verbinden mit dem Server"));
  EXPECT_TRUE(target.List().empty()) << "no partial archive";
  EXPECT_EQ(hooks.Opened(), "");

  std::remove(server->root.Path("zwilling.zip").c_str());
  hooks.Reset();
  Check();
  ASSERT_EQ(hooks.messages.size(), 2u);
  EXPECT_EQ(hooks.messages[1].text, QStringLiteral("Problem beim Verbinden mit dem Server"));
  EXPECT_TRUE(hooks.fileDialogs.empty());
}

TEST_F(UpdateCheckTest, ClientNamesWhyACertificateIsRefused) {
  UpdateSettings s = CurrentUpdateSettings();
  s.CaCertificateFile.clear();
  HttpClient untrusted(s);
  const HttpResult a = untrusted.Head(QUrl(QString::fromStdString(server->Url("files") + "x")));
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.error.contains(QStringLiteral("issuer certificate"))) << a.error.toStdString();
  HttpClient wrong(CurrentUpdateSettings());
  const HttpResult b = wrong.Head(QUrl(QString::fromStdString(wrongHost->Url("files") + "x")));
  EXPECT_FALSE(b.ok);
  EXPECT_TRUE(b.error.contains(QStringLiteral("host name did not match"))) << b.error.toStdString();
}

TEST(HttpClientTest, OnlyHttpsOrLoopbackHttp) {
  const std::pair<const char*, bool> cases[] = {
      {"https://www.haselwerk.de/download/zwilling.ver", true},
      {"http://www.haselwerk.de/download/zwilling.ver", false},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.1.2.3/x", true},
      {"http://[::1]:8080/x", true},
      {"http://localhost/x", true},
      {"http://localhost.haselwerk.de/x", false},
      {"http://192.168.1.1/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"https:///x", false},
  };
  for (const auto& [url, allowed] : cases)
    EXPECT_EQ(HttpClient::Allowed(QUrl(QString::fromLatin1(url))), allowed) << url;
}

}  // namespace
}  // namespace zw::ui
