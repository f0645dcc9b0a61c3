#pragma once
// A desktop program on a private home folder: the real windows on the real file
// system, with the modal boxes, file dialogs and the desktop's "open" answered by
// the test, and power-off faked.
#include <gtest/gtest.h>

#include <QString>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/services/power.h"
#include "session/application.h"
#include "support/fake_network.h"
#include "support/fake_power.h"
#include "support/temp_tree.h"
#include "ui/desktop_session.h"
#include "ui/folder_tree.h"
#include "ui/ui_hooks.h"

namespace zw::ui::test {

using zw::test::FakePower;

struct ShownMessage {
  MessageKind kind;
  QString text;
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the application state and the windows, as the program start does.
  void Start(std::vector<std::string> arguments = {});
  // Closes the main window (its closing steps) and destroys the windows.
  void Stop();
  // Stop, then Start again on the same home folder.
  void Restart();

  Tanwendungsfenster& Main() { return session->Main(); }
  Tergebnisform2& Results() { return session->Results(); }
  Teinstellungsformular& Settings() { return session->Settings(); }

  // Selects a folder in a tree by clicking its row, as a user does.
  void ClickFolder(FolderTree* tree, const std::string& path);
  // Runs fn repeatedly from the event loop while a run is in progress, until it
  // returns true (it is asked at every polling point of the run).
  void DuringRun(std::function<bool()> fn);
  // Waits until the run started last has ended (runs go on their own thread).
  void WaitForRun();
  // The settings file's text.
  std::string SettingsFileText() const;

  zw::test::TempTree home;  // HOME, with the configuration and documents below
  zw::test::TempTree work;  // source and destination trees of the test
  FakePower power;
  zw::test::FakeNetworkDrive drive;
  zw::test::FakeCredentialStore keyring;
  std::unique_ptr<Application> app;
  std::unique_ptr<DesktopSession> session;

  std::vector<ShownMessage> messages;
  int fileAssociationRegistrations = 0;  // the start's registrations, recorded instead of done
  bool answerYes = true;
  std::vector<FileDialogRequest> fileDialogs;
  QString fileDialogAnswer;  // empty: the user cancels
  std::vector<QUrl> openedUrls;
  bool openUrlAnswer = true;        // false: no program on the desktop can open it
  platform::VolumeSources volumes;  // what the trees' path fields list

 private:
  std::string oldHome_, oldConfig_, oldState_;
  bool hadHome_ = false, hadConfig_ = false, hadState_ = false;
};

}  // namespace zw::ui::test
