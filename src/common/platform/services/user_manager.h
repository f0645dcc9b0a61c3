#pragma once
// The user's service manager, reached through `systemctl --user`: the scheduled runs
// are its timers and services. Tests replace it; they never reach the real one.
#include <string>
#include <vector>

namespace zw::platform {

struct ManagerAnswer {
  int status = -1;     // exit status of systemctl, -1 when it could not be run
  std::string output;  // its standard output
};

class UserManager {
 public:
  virtual ~UserManager() = default;
  // `systemctl --user` with the arguments as given, never through a shell.
  virtual ManagerAnswer Systemctl(const std::vector<std::string>& arguments) = 0;
};

// systemctl looked up on PATH, standard error discarded.
UserManager& SystemUserManager();

}  // namespace zw::platform
