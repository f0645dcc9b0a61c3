#include "ui/update_test_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace zw::test {

LanguageScope::LanguageScope(const char* locale) {
  if (const char* v = std::getenv("LC_ALL")) {
    had_ = true;
    old_ = v;
  }
  Set(locale);
}

LanguageScope::~LanguageScope() {
  if (had_) {
    setenv("LC_ALL", old_.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

void LanguageScope::Set(const char* locale) { setenv("LC_ALL", locale, 1); }

}  // namespace zw::test

namespace zw::ui {

UpdateHooks::UpdateHooks() {
  // Appends its argument to "opened" and exits with the code in "exitcode".
  bin_.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + bin_.Path("opened") +
                             "'\nexit $(cat '" + bin_.Path("exitcode") +
                             "' 2>/dev/null || echo 0)\n");
  ::chmod(bin_.Path("xdg-open").c_str(), 0755);
  oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin_.Root() + ":" + oldPath_).c_str(), 1);
}

UpdateHooks::~UpdateHooks() { setenv("PATH", oldPath_.c_str(), 1); }

void UpdateHooks::Install() {
  UiHooks& hooks = Hooks();
  hooks.message = [this](QWidget*, MessageKind kind, const QString& text) {
    messages.push_back({kind, text});
    return kind == MessageKind::Question ? answerYes : true;
  };
  hooks.fileDialog = [this](QWidget*, const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    bin_.Write("exitcode", std::to_string(openerExitCode));
    return fileDialogAnswer;
  };
  bin_.Write("exitcode", std::to_string(openerExitCode));
}

void UpdateHooks::Reset() {
  messages.clear();
  fileDialogs.clear();
  answerYes = true;
  std::remove(bin_.Path("opened").c_str());
}

std::string UpdateHooks::Opened() const {
  return bin_.Exists("opened") ? bin_.Read("opened") : std::string();
}

}  // namespace zw::ui
