// Batches and command-line mode in process, with real runs on temporary trees, a
// recording host and a fake power control.
#include "session/batch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "persistence/ini_file.h"
#include "persistence/script_files.h"
#include "session/command_line.h"
#include "support/fake_power.h"
#include "support/fake_script_runs.h"
#include "support/forwarding_file_system.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::FakePower;
using test::RecordingHost;
using test::TempTree;

struct JobSpec {
  std::string filter = "*.*";
  bool shutdown = false;
  bool noResultWindow = false;
  std::string source, dest;  // full paths
  int backups = 0, number = 0;
  bool withSettings = true;
};

// The real file system, except that listing a folder whose path holds a chosen text
// fails (an unreadable folder) or throws (a fault nobody expected).
class TroubledFileSystem : public test::ForwardingFileSystem {
 public:
  std::string unreadable, throwing;

  std::error_code ForEachEntry(const std::string& f, platform::DosBits d,
                               const std::function<void(const platform::DirEntry&)>& v) override {
    if (!throwing.empty() && f.find(throwing) != std::string::npos)
      throw std::runtime_error("kaputt");
    if (!unreadable.empty() && f.find(unreadable) != std::string::npos)
      return std::make_error_code(std::errc::permission_denied);
    return inner_.ForEachEntry(f, d, v);
  }
};

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() : app(fs) {
    app.format = FormatSettings::German();
    app.paths.SettingsFolder = tree.Path("cfg/");
    app.paths.SettingsFile = tree.Path("cfg/zwilling.ini");
    app.paths.DocumentsFolder = tree.Path("docs/");
    tree.MakeFolder("cfg");
    tree.MakeFolder("docs");
    script = tree.Path("jobs/Nacht.zwjob");
    tree.MakeFolder("jobs");
  }

  // Writes job n into the script as the append command would.
  void WriteJob(std::int32_t n, const JobSpec& spec) {
    MainWindowOptions main;
    main.Filter = spec.filter;
    main.Shutdownmnu = spec.shutdown;
    main.Keinergebnisfenster1 = spec.noResultWindow;
    ASSERT_FALSE(
        Jobschreiben(ScriptSession{script, 0}, n, main, spec.source, spec.dest, app.format));
    if (!spec.withSettings) return;
    SettingsOptions settings;
    settings.Uebergeordneterorder = false;  // copy into the destination itself
    settings.Anzahlbackups = spec.backups;
    settings.Laufendenummer = spec.number;
    ASSERT_FALSE(Saveinfile(script, n, settings, app.format));
  }
  void SetCount(const std::string& count) {
    ASSERT_FALSE(WriteIniKey(script, "Allgemein", "Anzahl", count));
  }
  JobSpec Job(const std::string& name) {
    tree.Write(name + "/src/" + name + ".txt", "content of " + name);
    JobSpec spec;
    spec.source = tree.Path(name + "/src");
    spec.dest = tree.MakeFolder(name + "/dst");
    return spec;
  }
  bool Copied(const std::string& name) { return tree.Exists(name + "/dst/" + name + ".txt"); }

  // Command-line mode as the program runs it, recording the main window's close.
  int RunCommandLine() {
    app.arguments = {script};
    return RunCommandLineMode(app, host, power, [this] {
      ++closes;
      tickAtClose = app.main.Keinergebnisfenster1;
      MainWindowFormClose(app, host, std::nullopt);
    });
  }

  TempTree tree;
  TroubledFileSystem fs;
  Application app;
  RecordingHost host;
  FakePower power;
  std::string script;
  int closes = 0;
  bool tickAtClose = false;
};

TEST_F(BatchTest, RunsTheJobsThatExistAndSkipsTheOthersSilently) {
  WriteJob(1, Job("one"));
  JobSpec two = Job("two");
  two.filter = "*.two";
  two.withSettings = false;  // options without settings: loaded, not run
  WriteJob(2, two);
  WriteJob(4, Job("four"));
  WriteJob(5, Job("five"));  // beyond the count
  SetCount("4");

  EXPECT_EQ(RunCommandLine(), kExitClean);
  EXPECT_TRUE(Copied("one"));
  EXPECT_FALSE(Copied("two"));
  EXPECT_TRUE(Copied("four"));
  EXPECT_FALSE(Copied("five"));
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(tree.Exists("jobs/Nacht.log"));
  EXPECT_GT(tree.Read("jobs/Nacht.log").size(), 0u);
  // The main window shows the last job loaded, and its close saved exactly that.
  EXPECT_EQ(app.main.Filter, "*.*");
  EXPECT_EQ(ReadIniKey(app.paths.SettingsFile, "Lastval", "Source"), tree.Path("four/src"));
}

// A script whose last save did not finish (no integrity marker) is restored from its
// backup copy by the first load: the batch runs the jobs of the restored script.
TEST_F(BatchTest, AScriptRestoredFromItsBackupCopyRunsTheCopysJobs) {
  WriteJob(1, Job("one"));
  WriteJob(2, Job("two"));
  SetCount("2");
  tree.Write("jobs/Nacht.bak", tree.Read("jobs/Nacht.zwjob"));
  tree.Write("jobs/Nacht.zwjob", "[Allgemein]\r\nAnzahl=1\r\n");

  EXPECT_EQ(RunCommandLine(), kExitClean) << testing::PrintToString(host.errors);
  EXPECT_TRUE(Copied("one"));
  EXPECT_TRUE(Copied("two"));
  EXPECT_EQ(tree.Read("jobs/Nacht.zwjob"), tree.Read("jobs/Nacht.bak"));
}

class RecordingNotifier final : public platform::Notifier {
 public:
  bool Notify(const platform::Notification& notification) override {
    sent.push_back(notification);
    return true;
  }
  std::vector<platform::Notification> sent;
};

TEST_F(BatchTest, CommandLineModeRecordsEachRunAndNotifiesItsOutcome) {
  RecordingNotifier notifier;
  test::FakeScriptRuns runs;
  app.notifier = &notifier;
  app.scriptRuns = &runs;
  WriteJob(1, Job("one"));
  WriteJob(2, Job("two"));
  SetCount("2");
  EXPECT_EQ(RunCommandLine(), kExitClean);
  fs.unreadable = "two/src";
  EXPECT_EQ(RunCommandLine(), kExitFailures);

  ASSERT_EQ(notifier.sent.size(), 2u);
  EXPECT_EQ(notifier.sent[0].summary, "Zwilling: Nacht.zwjob");
  EXPECT_EQ(notifier.sent[0].body, "2 Jobs, 2 kopiert, 0 Fehler");
  EXPECT_FALSE(notifier.sent[0].critical);
  EXPECT_EQ(notifier.sent[1].summary, "Zwilling: Nacht.zwjob");
  EXPECT_TRUE(notifier.sent[1].body.starts_with("Job 2: ")) << notifier.sent[1].body;
  EXPECT_NE(notifier.sent[1].body.find(tree.Path("two/src")), std::string::npos)
      << notifier.sent[1].body;
  EXPECT_TRUE(notifier.sent[1].critical);
  ASSERT_EQ(runs.runs.size(), 2u);
  EXPECT_EQ(runs.runs[0].script, script);
  EXPECT_TRUE(runs.runs[0].succeeded);
  EXPECT_FALSE(runs.runs[1].succeeded);
  EXPECT_GE(runs.runs[1].endedAt, runs.runs[0].endedAt);
}

TEST_F(BatchTest, JobWithoutSettingsLeavesItsOptionsShown) {
  JobSpec only = Job("only");
  only.filter = "*.only";
  only.withSettings = false;
  WriteJob(1, only);
  SetCount("1");
  RunCommandLine();
  EXPECT_EQ(app.main.Filter, "*.only");
  EXPECT_FALSE(Copied("only"));
}

TEST_F(BatchTest, NoResultWindowDuringTheBatchAndTheTickPutBackAfterwards) {
  app.main.Keinergebnisfenster1 = false;
  WriteJob(1, Job("one"));  // saved with the tick cleared
  SetCount("1");
  EXPECT_EQ(RunCommandLine(), kExitClean);
  EXPECT_EQ(host.resultsShown, 0);
  EXPECT_FALSE(app.main.Keinergebnisfenster1);
  EXPECT_FALSE(tickAtClose);
  EXPECT_EQ(power.calls, 0);
}

TEST_F(BatchTest, TheLastLoadedJobsPowerOffTickDecides) {
  struct Case {
    bool first, second, userTick;
    int powerCalls;
  };
  const Case cases[] = {{false, true, false, 1}, {true, false, true, 0}, {false, false, false, 0}};
  for (const Case& c : cases) {
    JobSpec a = Job("a"), b = Job("b");
    a.shutdown = c.first;
    b.shutdown = c.second;
    WriteJob(1, a);
    WriteJob(2, b);
    app.script = ScriptSession{script, 2};
    app.main.Shutdownmnu = c.userTick;
    FakePower fake;
    const BatchResult result = Scripdateiausfhren1Click(app, host, fake);
    EXPECT_EQ(fake.calls, c.powerCalls);
    EXPECT_EQ(result.shutdownRequested, c.powerCalls == 1);
    EXPECT_EQ(result.jobsRun, 2);
  }
  // No job found: the user's own tick counts.
  app.script = ScriptSession{tree.Path("jobs/none.zwjob"), 3};
  app.main.Shutdownmnu = true;
  FakePower fake;
  EXPECT_TRUE(Scripdateiausfhren1Click(app, host, fake).shutdownRequested);
  EXPECT_EQ(fake.calls, 1);
}

TEST_F(BatchTest, PowerOffClosesTheMainWindowBeforeTheTickIsPutBack) {
  JobSpec job = Job("one");
  job.shutdown = true;
  WriteJob(1, job);
  SetCount("1");
  EXPECT_EQ(RunCommandLine(), kExitClean);
  EXPECT_EQ(power.calls, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(tickAtClose);  // the close came right after the power-off
  EXPECT_TRUE(tree.Exists("jobs/Nacht.log"));
}

TEST_F(BatchTest, FailedInputCheckCountsAndTheBatchGoesOn) {
  JobSpec bad = Job("bad");
  bad.source = tree.Path("bad/missing");
  WriteJob(1, bad);
  WriteJob(2, Job("good"));
  SetCount("2");
  EXPECT_EQ(RunCommandLine(), kExitFailures);
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_TRUE(Copied("good"));
}

// Failures no message box shows make the batch unclean and are named one line each;
// an exception escaping a job is no failed input check.
TEST_F(BatchTest, FailuresOfARunAreNamedAndAnUnexpectedFaultIsNoInputCheck) {
  JobSpec unreadable = Job("partly");
  tree.Write("partly/src/locked/x.txt");
  WriteJob(1, unreadable);
  WriteJob(2, Job("broken"));
  WriteJob(3, Job("good"));
  SetCount("3");
  fs.unreadable = "partly/src/locked";
  fs.throwing = "broken/src";
  Oeffnen(app.script, script);
  const BatchResult result = Scripdateiausfhren1Click(app, host, power);
  EXPECT_FALSE(result.Clean());
  EXPECT_TRUE(result.inputCheckFailures.empty());
  EXPECT_EQ(result.problems,
            std::vector<std::string>{"Job 1: Ordner konnte nicht gelesen werden: " +
                                     tree.Path("partly/src/locked/")});
  ASSERT_EQ(result.unexpectedErrors.size(), 1u);
  EXPECT_EQ(result.unexpectedErrors[0], "Unerwarteter Fehler in Job 2: kaputt");
  EXPECT_EQ(host.errors, result.unexpectedErrors);
  EXPECT_TRUE(Copied("partly"));
  EXPECT_TRUE(Copied("good"));
  EXPECT_EQ(RunCommandLine(), kExitFailures);
}

TEST_F(BatchTest, ScriptsThatCannotBeRunEndWithStatusTwoAndNoLog) {
  struct Case {
    const char* name;
    std::string content;  // empty: no file
  };
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  const Case cases[] = {
      {"missing", ""},
      {"garbage", garbage},
      {"negative count", "[Allgemein]\r\nAnzahl=-3\r\n"},
      {"count not a number", "[Allgemein]\r\nAnzahl=\xE4\xF6\xFC\r\n"},
  };
  for (const Case& c : cases) {
    TempTree other;
    script = other.Path("s.zwjob");
    if (!c.content.empty()) other.Write("s.zwjob", c.content);
    RecordingHost messages;
    app.arguments = {script};
    EXPECT_EQ(RunCommandLineMode(app, messages, power, [] {}), kExitScriptUnreadable) << c.name;
    ASSERT_EQ(messages.errors.size(), 1u) << c.name;
    EXPECT_FALSE(other.Exists("s.log")) << c.name;
    if (!c.content.empty()) {
      EXPECT_EQ(other.Read("s.zwjob"), c.content) << c.name;
    }
  }
  EXPECT_EQ(power.calls, 0);
}

TEST_F(BatchTest, CountOfZeroRunsNothingAndSavesAnEmptyLog) {
  WriteJob(1, Job("one"));
  SetCount("0");
  EXPECT_EQ(RunCommandLine(), kExitClean);
  EXPECT_FALSE(Copied("one"));
  EXPECT_EQ(tree.Read("jobs/Nacht.log"), "");
  EXPECT_EQ(closes, 1);
}

TEST_F(BatchTest, HugeCountVisitsOnlyTheJobsThatExist) {
  WriteJob(7, Job("seven"));
  SetCount("2000000000");
  EXPECT_EQ(RunCommandLine(), kExitClean);
  EXPECT_TRUE(Copied("seven"));
}

TEST_F(BatchTest, ScriptNamedLikeItsLogIsNotOverwritten) {
  script = tree.Path("jobs/Nacht.log");
  WriteJob(1, Job("one"));
  SetCount("1");
  const std::string before = tree.Read("jobs/Nacht.log");
  EXPECT_EQ(RunCommandLine(), kExitClean);
  EXPECT_EQ(tree.Read("jobs/Nacht.log"), before);
  EXPECT_TRUE(tree.Exists("jobs/Nacht.log.log"));
}

TEST_F(BatchTest, AdvancedBackupNumberIsStoredAtOnceInBothFiles) {
  JobSpec job = Job("ring");
  job.backups = 3;
  job.number = 1;
  WriteJob(1, job);
  SetCount("1");
  const std::string before = tree.Read("jobs/Nacht.zwjob");
  tree.Write("cfg/zwilling.ini", "[Einstellungsformular]\r\nlaufendenummer=1\r\nother=x\r\n");

  app.script = ScriptSession{script, 1};
  const BatchResult result = Scripdateiausfhren1Click(app, host, power);
  ASSERT_EQ(result.jobsRun, 1);
  const std::int32_t advanced = app.settings.Laufendenummer;
  ASSERT_NE(advanced, 1) << "the run did not advance the backup number";
  const std::string number = std::to_string(advanced);
  EXPECT_EQ(tree.Read("cfg/zwilling.ini"),
            "[Einstellungsformular]\r\nlaufendenummer=" + number + "\r\nother=x\r\n");
  // In the script only that one line changed.
  std::string expected = before;
  const std::string key = "laufendenummer=1\r\n";
  expected.replace(expected.find(key, expected.find("[Einstellungen1]")), key.size(),
                   "laufendenummer=" + number + "\r\n");
  EXPECT_EQ(tree.Read("jobs/Nacht.zwjob"), expected);

  // The next batch starts from the stored number: the ring keeps turning.
  Scripdateiausfhren1Click(app, host, power);
  EXPECT_NE(app.settings.Laufendenummer, advanced);
}

TEST_F(BatchTest, NoBatchWhileARunIsInProgress) {
  WriteJob(1, Job("one"));
  app.script = ScriptSession{script, 1};
  app.state.Running = true;
  EXPECT_TRUE(Scripdateiausfhren1Click(app, host, power).refused);
  EXPECT_FALSE(Copied("one"));
}

TEST_F(BatchTest, AStopRequestRunsNoFurtherJobAndNeverPowersOff) {
  JobSpec one = Job("one");
  one.shutdown = true;
  WriteJob(1, one);
  WriteJob(2, Job("two"));
  SetCount("2");
  app.stopRequested = [this] { return Copied("one"); };  // the stop arrives during job 1

  EXPECT_EQ(RunCommandLine(), 1);
  EXPECT_TRUE(Copied("one"));
  EXPECT_FALSE(Copied("two"));
  EXPECT_EQ(power.calls, 0) << "a stopped batch must not power the computer off";
  ASSERT_FALSE(host.errors.empty());
  EXPECT_EQ(host.errors.back(),
            "Skriptausführung abgebrochen: weitere Jobs wurden nicht ausgeführt");
  EXPECT_TRUE(tree.Exists("jobs/Nacht.log")) << "the log is still saved";
}

}  // namespace
}  // namespace zw
