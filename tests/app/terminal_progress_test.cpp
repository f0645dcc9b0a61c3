// A long unattended job started from a terminal shows one progress line on standard
// error, redrawn in place and removed at the end; with standard error in a file or
// pipe (a cron job's log) nothing of it appears.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

using test::TempTree;

struct TerminalRun {
  int exitStatus = -1;
  std::string output;  // what the program wrote to the terminal
};

// Runs the program with its standard error on a new pseudo-terminal.
TerminalRun RunOnTerminal(const std::string& script, const std::string& home,
                          const std::string& cwd) {
  TerminalRun run;
  const char* binary = std::getenv("ZW_BINARY");
  if (!binary) {
    ADD_FAILURE() << "ZW_BINARY is not set";
    return run;
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const std::string slave = ::ptsname(master);
  std::vector<std::string> argStore{binary, script};
  std::vector<std::string> envStore{
      "HOME=" + home,
      "PATH=/usr/bin:/bin",
      "LC_ALL=C.UTF-8",
      "TERM=xterm",
      "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + home + "/no-system-bus",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-session-bus"};
  std::vector<char*> argv = test::CStringArray(argStore), envp = test::CStringArray(envStore);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ::close(master);
    ADD_FAILURE() << "cannot start " << binary;
    return run;
  }
  // Read until the child has exited and nothing is left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
    }
    if (exited) break;
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "timed out";
  }
  ::close(master);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

class TerminalProgressTest : public ::testing::Test {
 protected:
  TerminalProgressTest() {
    home = tree.MakeFolder("home") + "/";
    for (int i = 0; i < 300; ++i)
      tree.Write("src/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt");
    tree.MakeFolder("dst");
    tree.Write(
        "job.zwjob",
        "[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\noptionen=4\r\nauswahl=0\r\nSource=" +
            tree.Path("src") + "\r\nDestination=" + tree.Path("dst") +
            "\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\n\r\n[Allgemein]\r\nAnzahl=1\r\n");
  }
  TempTree tree;
  std::string home;
};

TEST_F(TerminalProgressTest, OneLineIsRedrawnInPlaceAndRemovedAtTheEnd) {
  const TerminalRun run = RunOnTerminal(tree.Path("job.zwjob"), home, tree.Root());
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(tree.Exists("dst/src/d3/f3.txt"));
  EXPECT_TRUE(run.output.starts_with("\r")) << run.output;
  EXPECT_NE(run.output.find(" durchsucht, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(", Zeit 0:"), std::string::npos) << run.output;
  // One line: never a line feed, and at the end the line is gone.
  EXPECT_EQ(run.output.find('\n'), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with("\r\033[K")) << run.output;
}

TEST_F(TerminalProgressTest, NothingOfItReachesAFileOrPipe) {
  const auto result =
      test::RunZwilling({tree.Path("job.zwjob")}, home, tree.Root(), 60, {"TERM=xterm"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(tree.Exists("dst/src/d3/f3.txt"));
  EXPECT_EQ(result.errorOutput, "");
}

}  // namespace
}  // namespace zw
