// `systemctl --user` as a child process: argument list, no shell, output read from a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/platform/services/user_manager.h"

extern char** environ;

namespace zw::platform {

namespace {

class SystemctlUserManager final : public UserManager {
 public:
  ManagerAnswer Systemctl(const std::vector<std::string>& arguments) override {
    ManagerAnswer answer;
    std::vector<std::string> argv{"systemctl", "--user", "--no-pager", "--no-ask-password"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    std::array<int, 2> pipeFds{-1, -1};
    if (::pipe2(pipeFds.data(), O_CLOEXEC) != 0) return answer;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
      ::close(pipeFds[0]);
      return answer;
    }
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
      if (n > 0) {
        answer.output.append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return answer;
    }
    answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return answer;
  }
};

}  // namespace

UserManager& SystemUserManager() {
  static SystemctlUserManager manager;
  return manager;
}

}  // namespace zw::platform
