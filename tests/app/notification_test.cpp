// The notification at the end of an unattended run, sent to a recording
// notification server on a private session bus (dbus-run-session).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/job_script.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

bool Installed(const std::string& program) {
  return test::RunProgram({"sh", "-c", "command -v \"$0\"", program}, {"PATH=/usr/bin:/bin"})
             .status == 0;
}

TEST(NotificationTest, CleanAndFailingRunsEachSendTheirOutcome) {
  if (!Installed("dbus-run-session")) GTEST_SKIP() << "dbus-run-session is not installed";
  test::TempTree tree;
  tree.Write("src/a.txt", "a");
  tree.Write("src/b.txt", "b");
  tree.MakeFolder("dst");
  const std::string clean =
      tree.Write("jobs/Nacht.zwjob", test::SingleJobScript(tree.Path("src/"), tree.Path("dst/")));
  const std::string failing = tree.Write(
      "jobs/Kaputt.zwjob", test::SingleJobScript(tree.Path("fehlt/"), tree.Path("dst/")));
  const std::string binary = std::getenv("ZW_BINARY");
  std::vector<std::string> env{"HOME=" + tree.MakeFolder("home"), "PATH=/usr/bin:/bin",
                               "LC_ALL=C.UTF-8",
                               "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + tree.Path("no-system-bus")};
  for (const char* name : {"TMPDIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  const auto session =
      test::RunProgram({"dbus-run-session", "--", ZW_NOTIFICATION_RECORDER, tree.Path("notes"),
                        "--", binary, clean, "--", binary, failing},
                       env, 120);
  ASSERT_EQ(session.status, 0) << session.output;
  const std::string notes = tree.Read("notes");
  EXPECT_EQ(notes.substr(0, notes.find("notify", 1)),
            "notify\t1\tZwilling: Nacht.zwjob\t1 Job, 2 kopiert, 0 Fehler\nexit\t0\n");
  const std::string second = notes.substr(notes.find("notify", 1));
  EXPECT_TRUE(second.starts_with("notify\t2\tZwilling: Kaputt.zwjob\tJob 1: ")) << second;
  EXPECT_TRUE(second.ends_with("\nexit\t1\n")) << second;
}

}  // namespace
}  // namespace zw
