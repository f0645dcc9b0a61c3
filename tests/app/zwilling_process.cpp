#include "zwilling_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace zw::test {

ProcessResult RunZwilling(const std::vector<std::string>& args, const std::string& home,
                          const std::string& cwd, int timeoutSeconds,
                          const std::vector<std::string>& extraEnv) {
  ProcessResult result;
  const char* binary = std::getenv("ZW_BINARY");
  if (!binary || !*binary) {
    ADD_FAILURE() << "ZW_BINARY is not set";
    return result;
  }
  std::vector<std::string> argStore{binary};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<std::string> envStore{
      "HOME=" + home, "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8",
      // A power-off request, should one ever be made, finds no bus to go to.
      "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + home + "/no-system-bus",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-session-bus"};
  for (const char* name : {"TMPDIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) envStore.push_back(std::string(name) + "=" + value);
  for (const std::string& entry : extraEnv) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(envStore,
                  [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    envStore.push_back(entry);
  }
  std::vector<char*> argv = test::CStringArray(argStore), envp = test::CStringArray(envStore);

  const std::string errFile = home + "/.zwilling-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << binary;
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!result.timedOut && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  std::ifstream err(errFile, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  result.errorOutput = text.str();
  ::unlink(errFile.c_str());
  return result;
}

}  // namespace zw::test
