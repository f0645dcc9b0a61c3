// `zwilling --schedule` of the real program in a private home, with a recording
// stand-in for systemctl on PATH: the user manager of the machine is never asked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "persistence/state_database.h"
#include "persistence/unit_files.h"
#include "support/child_process.h"
#include "support/job_script.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

class ScheduleCommandTest : public ::testing::Test {
 protected:
  ScheduleCommandTest() {
    home = tree.MakeFolder("home") + "/";
    tree.MakeFolder("src");
    script =
        tree.Write("jobs/Nacht.zwjob", test::SingleJobScript(tree.Path("src/"), tree.Path("dst/")));
    // Answers like a user manager (or, with "down" present, like none), records
    // every call and prints the next run of every timer asked about.
    const std::string stub = tree.Write(
        "bin/systemctl",
        "#!/bin/sh\n"
        "[ -e '" +
            tree.Path("down") +
            "' ] && exit 1\n"
            "echo \"$*\" >> '" +
            tree.Path("calls") +
            "'\n"
            "case \"$*\" in\n"
            "  *' show --property=Version') echo Version=252 ;;\n"
            "  *' list-timers '*) for u in \"$@\"; do case \"$u\" in *.timer) "
            "echo \"Sun 2026-12-27 02:30:00 UTC 23h left - - $u x.service\" ;; esac; done ;;\n"
            "esac\n");
    ::chmod(stub.c_str(), 0755);
  }

  test::ProcessResult Schedule(const std::vector<std::string>& words) {
    std::vector<std::string> args{"--schedule"};
    args.insert(args.end(), words.begin(), words.end());
    return test::RunZwilling(args, home, tree.Path("jobs"), 60,
                             {"PATH=" + tree.Path("bin") + ":/usr/bin:/bin"});
  }
  std::string Units() const { return home + ".config/systemd/user/"; }

  test::TempTree tree;
  std::string home;
  std::string script;
};

TEST_F(ScheduleCommandTest, DailyListOff) {
  const auto added = Schedule({"daily", "02:30", "Nacht.zwjob"});
  ASSERT_EQ(added.exitStatus, 0) << added.errorOutput;
  const std::string stem = "zwilling-zeit-" + SystemdEscapePath(script);
  const std::string timer = tree.Read("home/.config/systemd/user/" + stem + ".timer");
  const std::string service = tree.Read("home/.config/systemd/user/" + stem + ".service");
  EXPECT_NE(timer.find("OnCalendar=*-*-* 02:30:00\nPersistent=true\n"), std::string::npos) << timer;
  EXPECT_NE(service.find("ExecStart=" + QuoteUnitWord(std::getenv("ZW_BINARY")) + " " +
                         QuoteUnitWord(script) + "\n"),
            std::string::npos)
      << service;
  EXPECT_EQ(tree.Read("calls"),
            "--user --no-pager --no-ask-password show --property=Version\n"
            "--user --no-pager --no-ask-password daemon-reload\n"
            "--user --no-pager --no-ask-password enable --now " +
                stem + ".timer\n");

  if (test::RunProgram({"systemd-analyze", "--version"}, {"PATH=/usr/bin:/bin"}).status != 0) {
    std::printf("systemd-analyze is not installed: the units are not verified\n");
  } else {
    const auto verified = test::RunProgram(
        {"systemd-analyze", "verify", "--user", "--man=no", "--generators=no",
         Units() + stem + ".timer", Units() + stem + ".service"},
        {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + tree.MakeFolder("runtime")});
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(verified.output, "");
  }

  const auto listed = Schedule({"list"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.errorOutput;
  const auto off = Schedule({"off", script});
  EXPECT_EQ(off.exitStatus, 0) << off.errorOutput;
  EXPECT_FALSE(tree.Exists("home/.config/systemd/user/" + stem + ".timer"));
  EXPECT_FALSE(tree.Exists("home/.config/systemd/user/" + stem + ".service"));
  EXPECT_NE(tree.Read("calls").find("disable --now " + stem + ".timer\n"), std::string::npos);
  const auto again = Schedule({"off", script});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.errorOutput.find("Kein Zeitplan für " + script), std::string::npos);
}

TEST_F(ScheduleCommandTest, ListNamesTheScriptAndItsNextRun) {
  ASSERT_EQ(Schedule({"weekly", "Mo", "02:30", script}).exitStatus, 0);
  // The list goes to standard output, which RunZwilling does not keep: a file does.
  const auto listed =
      test::RunProgram({"sh", "-c", "\"$0\" --schedule list > '" + tree.Path("list") + "'",
                        std::getenv("ZW_BINARY")},
                       {"PATH=" + tree.Path("bin") + ":/usr/bin:/bin", "HOME=" + home});
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_EQ(tree.Read("list"),
            script + ": montags um 02:30, nächster Lauf 27.12.2026 02:30 (zwilling-zeit-" +
                SystemdEscapePath(script) + ".timer)\n");
}

TEST_F(ScheduleCommandTest, BadArgumentsAndNoManager) {
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{}, 2, "Aufruf: zwilling --schedule"},
      {{"hourly", "Nacht.zwjob"}, 2, "Unbekannte Angabe: hourly"},
      {{"daily", "25:00", "Nacht.zwjob"}, 2, "Ungültige Uhrzeit: 25:00"},
      {{"weekly", "Xy", "02:30", "Nacht.zwjob"}, 2, "Unbekannter Wochentag: Xy"},
      {{"daily", "02:30"}, 2, "daily braucht Uhrzeit und Skriptdatei."},
      {{"off"}, 2, "off braucht genau eine Skriptdatei."},
      {{"daily", "02:30", "Fehlt.zwjob"}, 1, "Skriptdatei nicht gefunden: Fehlt.zwjob"},
  };
  for (const Case& c : cases) {
    const auto result = Schedule(c.words);
    EXPECT_EQ(result.exitStatus, c.status) << c.message;
    EXPECT_NE(result.errorOutput.find(c.message), std::string::npos) << result.errorOutput;
  }
  tree.Write("down");
  const auto refused = Schedule({"daily", "02:30", "Nacht.zwjob"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.errorOutput.find("Kein systemd-Benutzerdienst erreichbar"), std::string::npos);
  EXPECT_FALSE(tree.Exists("home/.config"));
}

// The timer's run, as any unattended run, leaves its end and outcome in the state
// database, where the desktop start looks for stale schedules.
TEST_F(ScheduleCommandTest, AnUnattendedRunRecordsItsOutcome) {
  tree.Write("src/a.txt", "a");
  const auto run = test::RunZwilling({script}, home, tree.Root());
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  StateDatabase database(home + ".local/state/zwilling/state.db");
  const auto last = database.LastSuccess(script);
  ASSERT_TRUE(last);
  EXPECT_LE(std::time(nullptr) - *last, 60);
}

}  // namespace
}  // namespace zw
