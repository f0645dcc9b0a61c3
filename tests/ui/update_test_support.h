#pragma once
// For the info dialog and update check tests: the modal boxes and the save dialog
// answered by the test, a fake xdg-open on PATH that records what it was asked to
// open, and the user's language set for a test.
#include <QString>
#include <string>
#include <vector>

#include "support/temp_tree.h"
#include "ui/desktop_fixture.h"
#include "ui/ui_hooks.h"

namespace zw::test {

// Sets LC_ALL for the object's lifetime (the language the dialogs read).
class LanguageScope {
 public:
  explicit LanguageScope(const char* locale);
  ~LanguageScope();
  void Set(const char* locale);

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace zw::test

namespace zw::ui {

class UpdateHooks {
 public:
  UpdateHooks();
  ~UpdateHooks();
  // Installs the message and file-dialog answers into Hooks().
  void Install();
  // Forgets what was shown and opened.
  void Reset();
  // What xdg-open was started with, one argument per line, in order.
  std::string Opened() const;

  std::vector<test::ShownMessage> messages;
  std::vector<FileDialogRequest> fileDialogs;
  bool answerYes = true;
  QString fileDialogAnswer;
  int openerExitCode = 0;

 private:
  zw::test::TempTree bin_;
  std::string oldPath_;
};

}  // namespace zw::ui
