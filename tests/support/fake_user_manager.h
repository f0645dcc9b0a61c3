#pragma once
// A user manager for tests: answers `systemctl --user` calls without running it,
// recording each (without the "show" probe) as one line of its words.
#include <string>
#include <vector>

#include "common/platform/services/user_manager.h"

namespace zw::test {

class FakeUserManager final : public platform::UserManager {
 public:
  platform::ManagerAnswer Systemctl(const std::vector<std::string>& arguments) override {
    std::string call;
    for (const std::string& a : arguments) call += (call.empty() ? "" : " ") + a;
    if (call.starts_with("show")) return {answers ? 0 : 1, answers ? "Version=252\n" : ""};
    calls.push_back(call);
    if (call.starts_with("list-timers")) return {0, listTimers};
    return {failing == call ? 1 : 0, ""};
  }

  bool answers = true;     // false: no user manager answers
  std::string failing;     // a call that fails
  std::string listTimers;  // what list-timers prints
  std::vector<std::string> calls;
};

}  // namespace zw::test
