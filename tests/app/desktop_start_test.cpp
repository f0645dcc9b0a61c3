// The real program on a desktop (a private X server) registers its file association
// at start, before it runs a job given on the command line, and a second start
// rewrites nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "persistence/desktop_entries.h"
#include "support/child_process.h"
#include "support/job_script.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

// An X server of the test's own, stopped with the object. (Offscreen, the program
// runs a script as it runs one without a display.) The server chooses a free display
// number itself and writes it to a pipe once it accepts connections: a number picked
// by the test could be taken by a parallel test's server between the check and the
// start, and a socket file shows before the server listens on it. Without -noreset
// the server starts over when its last client leaves, and the program's second start
// can come in the middle of that and find no display.
class PrivateXServer {
 public:
  PrivateXServer() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The copy on 3 stays open across exec (dup2 clears close-on-exec).
      if ((fds[1] == 3 ? ::fcntl(3, F_SETFD, 0) : ::dup2(fds[1], 3)) < 0) ::_exit(127);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen",
              "0", "1024x768x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ > 0) display_ = ReadDisplay(fds[0]);
    ::close(fds[0]);
    if (display_.empty()) Stop();
  }
  ~PrivateXServer() { Stop(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& Display() const { return display_; }

 private:
  // The number the server writes, a line; empty when it ends or takes over 30 s.
  static std::string ReadDisplay(int fd) {
    std::string number;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 30'000) <= 0) return {};
      char c = 0;
      if (::read(fd, &c, 1) != 1) return {};
      if (c == '\n') break;
      number += c;
    }
    return number.empty() ? std::string() : ":" + number;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(DesktopStartTest, EveryStartRegistersTheJobTypeWritingOnlyWhatChanged) {
  if (!ZW_TEST_DESKTOP) GTEST_SKIP() << "built without the desktop program";
  const char* binary = std::getenv("ZW_BINARY");
  ASSERT_TRUE(binary && *binary);
  const PrivateXServer x;
  if (x.Display().empty()) GTEST_SKIP() << "Xvfb not available";
  test::TempTree tree;
  const std::string home = tree.MakeFolder("home") + "/";
  tree.Write("src/a.txt", "content");
  tree.MakeFolder("dst");
  const std::string job =
      tree.Write("Nacht.zwjob", test::SingleJobScript(tree.Path("src"), tree.Path("dst")));
  const std::vector<std::string> env = {"HOME=" + home,
                                        "PATH=/usr/bin:/bin",
                                        "LC_ALL=C.UTF-8",
                                        "DISPLAY=" + x.Display(),
                                        "XDG_RUNTIME_DIR=" + tree.MakeFolder("run"),
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "no-bus",
                                        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + home + "no-bus"};
  ::chmod(tree.Path("run").c_str(), 0700);

  const auto first = test::RunProgram({binary, job}, env);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(tree.Read("dst/a.txt"), "content");
  const std::string entry =
      tree.Read("home/.local/share/applications/de.haselwerk.zwilling.desktop");
  EXPECT_NE(entry.find("\nExec=" + QuoteExecArgument(binary) + " %f\n"), std::string::npos)
      << entry;
  EXPECT_TRUE(tree.Exists("home/.local/share/mime/packages/zwilling.xml"));
  EXPECT_TRUE(tree.Exists("home/.local/share/mime/mime.cache"));
  const std::string mimeapps = tree.Read("home/.config/mimeapps.list");
  EXPECT_NE(
      mimeapps.find(
          "[Default Applications]\napplication/x-zwilling-job=de.haselwerk.zwilling.desktop\n"),
      std::string::npos)
      << mimeapps;
  EXPECT_NE(
      mimeapps.find(
          "[Added Associations]\napplication/x-zwilling-job=de.haselwerk.zwilling.desktop;\n"),
      std::string::npos)
      << mimeapps;

  const std::vector<std::string> files = {
      "home/.local/share/applications/de.haselwerk.zwilling.desktop",
      "home/.local/share/applications/mimeinfo.cache",
      "home/.local/share/mime/packages/zwilling.xml", "home/.local/share/mime/mime.cache",
      "home/.config/mimeapps.list"};
  std::vector<ino_t> before;
  for (const std::string& f : files) before.push_back(Inode(tree.Path(f)));
  const auto second = test::RunProgram({binary, job}, env);
  ASSERT_EQ(second.status, 0) << second.output;
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(Inode(tree.Path(files[i])), before[i]) << files[i];
}

}  // namespace
}  // namespace zw
