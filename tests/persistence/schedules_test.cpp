// Scheduling a script: the units written and the user manager's calls, recorded by
// a fake manager; a missing manager writes nothing.
#include "persistence/schedules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_user_manager.h"
#include "support/job_script.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::FakeUserManager;

class SchedulesTest : public ::testing::Test {
 protected:
  SchedulesTest()
      : script(tree.Write("jobs/Nacht.zwjob",
                          test::SingleJobScript("/quelle/", "/media/anna/USB STICK/ziel/"))),
        units(tree.Path("home/.config/systemd/user/")),
        schedules(units, "/usr/bin/zwilling", manager, [this](const std::string& dest) {
          askedFor = dest;
          return mountPoint;
        }) {}

  std::string Unit(const std::string& name) const {
    return tree.Read("home/.config/systemd/user/" + name);
  }

  test::TempTree tree;
  std::string script;
  std::string units;
  FakeUserManager manager;
  std::optional<std::string> mountPoint = "/media/anna/USB STICK";
  std::string askedFor;
  Schedules schedules;
};

TEST_F(SchedulesTest, DailyWritesTimerAndServiceAndEnablesTheTimer) {
  const ScheduleOutcome outcome = schedules.Add({script, TimerPeriod{false, 0, 2, 30}, false});
  ASSERT_TRUE(outcome.ok) << outcome.messages.front();
  const std::string stem = ScheduleUnitStem(script, ScheduleKind::Timer);
  EXPECT_EQ(stem, "zwilling-zeit-" + SystemdEscapePath(script));
  EXPECT_EQ(tree.List(),
            (std::vector<std::string>{
                "home/", "home/.config/", "home/.config/systemd/", "home/.config/systemd/user/",
                "home/.config/systemd/user/" + stem + ".service",
                "home/.config/systemd/user/" + stem + ".timer", "jobs/", "jobs/Nacht.zwjob"}));
  EXPECT_NE(Unit(stem + ".timer").find("OnCalendar=*-*-* 02:30:00\nPersistent=true\n"),
            std::string::npos);
  EXPECT_NE(
      Unit(stem + ".service").find("ExecStart=\"/usr/bin/zwilling\" " + QuoteUnitWord(script)),
      std::string::npos);
  EXPECT_EQ(manager.calls,
            (std::vector<std::string>{"daemon-reload", "enable --now " + stem + ".timer"}));
  EXPECT_EQ(outcome.messages,
            std::vector<std::string>{"Zeitplan eingerichtet: Nacht.zwjob täglich um 02:30 (" +
                                     stem + ".timer)"});
}

TEST_F(SchedulesTest, OnDriveIsWantedByTheDestinationsMountUnit) {
  const ScheduleOutcome outcome = schedules.Add({script, std::nullopt, true});
  ASSERT_TRUE(outcome.ok) << outcome.messages.front();
  EXPECT_EQ(askedFor, "/media/anna/USB STICK/ziel/");
  const std::string unit = ScheduleUnitStem(script, ScheduleKind::Drive) + ".service";
  const std::string text = Unit(unit);
  EXPECT_NE(text.find("After=media-anna-USB\\x20STICK.mount\n"), std::string::npos) << text;
  EXPECT_NE(text.find("WantedBy=media-anna-USB\\x20STICK.mount\n"), std::string::npos) << text;
  // Enabled for the next connection; scheduling does not start a run.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"daemon-reload", "enable " + unit}));
}

TEST_F(SchedulesTest, RefusesWithoutWritingAnything) {
  struct Case {
    const char* what;
    bool answers;
    std::optional<std::string> mount;
    std::string script;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no user manager", false, "/media/x", script, "Kein systemd-Benutzerdienst erreichbar"},
      {"destination on the root filesystem", true, "/", script, "auf keinem eigenen"},
      {"destination not found", true, std::nullopt, script, "auf keinem eigenen"},
      {"no script", true, "/media/x", tree.Path("jobs/Fehlt.zwjob"), "Skriptdatei nicht gefunden"},
  };
  for (const Case& c : cases) {
    manager.answers = c.answers;
    mountPoint = c.mount;
    const ScheduleOutcome outcome = schedules.Add({c.script, TimerPeriod{}, true});
    EXPECT_FALSE(outcome.ok) << c.what;
    ASSERT_EQ(outcome.messages.size(), 1U) << c.what;
    EXPECT_NE(outcome.messages[0].find(c.message), std::string::npos)
        << c.what << ": " << outcome.messages[0];
    EXPECT_FALSE(tree.Exists("home/.config")) << c.what;
    EXPECT_TRUE(manager.calls.empty()) << c.what;
  }
}

TEST_F(SchedulesTest, ListsWithNextRunAndRemovesEverythingOfTheScript) {
  ASSERT_TRUE(schedules.Add({script, TimerPeriod{true, 0, 2, 30}, true}).ok);
  const std::string timer = ScheduleUnitStem(script, ScheduleKind::Timer) + ".timer";
  const std::string drive = ScheduleUnitStem(script, ScheduleKind::Drive) + ".service";
  // Somebody else's unit in the same folder stays unlisted and untouched.
  tree.Write("home/.config/systemd/user/backup.timer", "[Timer]\nOnCalendar=daily\n");
  manager.listTimers = "Mon 2026-12-28 02:30:00 CET 1 day 22h left - - " + timer + " x.service\n";
  manager.calls.clear();

  const std::vector<ScheduleEntry> entries = schedules.List();
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].script, script);
  EXPECT_EQ(entries[0].unit, drive);
  EXPECT_EQ(entries[0].schedule, "wenn das Ziellaufwerk angeschlossen wird");
  EXPECT_EQ(entries[0].nextRun, "");
  EXPECT_EQ(entries[1].unit, timer);
  EXPECT_EQ(entries[1].schedule, "montags um 02:30");
  EXPECT_EQ(entries[1].nextRun, "28.12.2026 02:30");
  EXPECT_EQ(manager.calls, std::vector<std::string>{"list-timers --all --no-legend " + timer});

  manager.calls.clear();
  const ScheduleOutcome removed = schedules.Remove(script);
  EXPECT_TRUE(removed.ok);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"list-timers --all --no-legend " + timer,
                                                     "disable --now " + drive,
                                                     "disable --now " + timer, "daemon-reload"}));
  EXPECT_EQ(tree.List().size(), 7U);  // the folders, the script and the foreign timer
  EXPECT_TRUE(tree.Exists("home/.config/systemd/user/backup.timer"));
  EXPECT_TRUE(schedules.List().empty());
  EXPECT_FALSE(schedules.Remove(script).ok);
}

TEST_F(SchedulesTest, AFailedEnableIsReported) {
  const std::string timer = ScheduleUnitStem(script, ScheduleKind::Timer) + ".timer";
  manager.failing = "enable --now " + timer;
  const ScheduleOutcome outcome = schedules.Add({script, TimerPeriod{}, false});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"systemctl --user enable --now " + timer +
                                                       " ist fehlgeschlagen (Status 1)"});
}

TEST(ScheduleNamesTest, LongPathsGetShortStableNames) {
  const std::string longPath = "/" + std::string(300, 'a') + "/Nacht Sicherung.zwjob";
  const std::string stem = ScheduleUnitStem(longPath, ScheduleKind::Drive);
  EXPECT_LE(stem.size() + sizeof(".service") - 1, 255U);
  EXPECT_EQ(stem, ScheduleUnitStem(longPath, ScheduleKind::Drive));
  EXPECT_NE(stem, ScheduleUnitStem(longPath + "x", ScheduleKind::Drive));
  EXPECT_TRUE(stem.starts_with("zwilling-laufwerk-Nacht\\x20Sicherung.zwjob-")) << stem;
  // A timer's name never equals a drive service's, whatever the paths.
  EXPECT_NE(ScheduleUnitStem("/laufwerk/x", ScheduleKind::Timer),
            ScheduleUnitStem("/x", ScheduleKind::Drive));
}

TEST(ScheduleNamesTest, ParsesDaysTimesAndRecords) {
  EXPECT_EQ(ParseWeekday("Mo"), 0);
  EXPECT_EQ(ParseWeekday("sonntag"), 6);
  EXPECT_EQ(ParseWeekday("Mon"), std::nullopt);
  for (const char* bad : {"24:00", "2:60", "0230", ":30", "02:3", "02:30:00", "aa:bb", ""}) {
    TimerPeriod period;
    EXPECT_FALSE(ParseTimeOfDay(bad, period)) << bad;
  }
  TimerPeriod period;
  ASSERT_TRUE(ParseTimeOfDay("7:05", period));
  EXPECT_EQ(PeriodRecord(period), "daily 07:05");
  const auto back = ParsePeriodRecord("weekly Fr 23:59");
  ASSERT_TRUE(back);
  EXPECT_EQ(PeriodInWords(*back), "freitags um 23:59");
  EXPECT_EQ(ParsePeriodRecord("hourly 02:00"), std::nullopt);
  EXPECT_EQ(UserUnitFolder([](const char* name) -> const char* {
              return std::string(name) == "HOME" ? "/home/anna" : nullptr;
            }),
            "/home/anna/.config/systemd/user/");
  EXPECT_EQ(UserUnitFolder([](const char* name) -> const char* {
              return std::string(name) == "XDG_CONFIG_HOME" ? "/c/" : "relative";
            }),
            "/c/systemd/user/");
}

}  // namespace
}  // namespace zw
