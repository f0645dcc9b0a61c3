// Command-line mode of the real program: scripts run without a display, in a
// private home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "persistence/ini_file.h"
#include "support/child_process.h"
#include "support/temp_tree.h"
#include "zwilling_process.h"

namespace zw {
namespace {

using test::RunZwilling;
using test::TempTree;

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() { home = tree.MakeFolder("home") + "/"; }

  // Job n copying folder name/src into name/dst; extra lines go into its settings.
  std::string Job(int n, const std::string& name, const std::string& extraSettings = "") {
    tree.Write(name + "/src/" + name + ".txt", "content of " + name);
    tree.MakeFolder(name + "/dst");
    const std::string num = std::to_string(n);
    return "[Optionen" + num +
           "]\r\nSektionVorhanden=1\r\nfilter=*.*\r\noptionen=4\r\nauswahl=0\r\n"
           "KeinErgebnisfenster1=0\r\nSource=" +
           tree.Path(name + "/src") + "\r\nDestination=" + tree.Path(name + "/dst") +
           "\r\n\r\n[Einstellungen" + num +
           "]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n" + extraSettings + "\r\n";
  }
  std::string Script(const std::string& jobs, const std::string& count) {
    return "[Check]\r\nWroteSuccesful=1\r\n\r\n" + jobs + "[Allgemein]\r\nAnzahl=" + count + "\r\n";
  }
  test::ProcessResult Run(const std::string& scriptArgument, const std::string& cwd = "") {
    return RunZwilling({scriptArgument}, home, cwd.empty() ? tree.Root() : cwd);
  }
  std::string SettingsFile() const {
    return home + ".config/Haselwerk/zwilling/Zwilling/zwilling.ini";
  }
  bool Copied(const std::string& name) { return tree.Exists(name + "/dst/" + name + ".txt"); }

  TempTree tree;
  std::string home;
};

TEST_F(CommandLineTest, RunsTheScriptSavesTheLogAndTheState) {
  // The user's own state: result window wanted.
  tree.Write("home/.config/Haselwerk/zwilling/Zwilling/zwilling.ini",
             "[Check]\r\nWroteSuccesful=1\r\n\r\n[Anwendungsfenster]\r\nSektionVorhanden=1\r\n"
             "KeinErgebnisfenster1=0\r\nfilter=*.user\r\n\r\n");
  tree.Write("jobs/Nacht.zwjob", Script(Job(1, "one") + Job(3, "three"), "3"));
  const auto result = Run(tree.Path("jobs/Nacht.zwjob"));
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
  EXPECT_EQ(result.errorOutput, "");
  EXPECT_TRUE(Copied("one"));
  EXPECT_TRUE(Copied("three"));
  EXPECT_NE(tree.Read("jobs/Nacht.log").find("three"), std::string::npos);

  const IniFile state = IniFile::Load(SettingsFile());
  EXPECT_EQ(state.Get("Lastval", "Source"), tree.Path("three/src"));
  EXPECT_EQ(state.Get("Lastval", "Destination"), tree.Path("three/dst"));
  EXPECT_EQ(state.Get("Anwendungsfenster", "filter"), "*.*");              // the last job's options
  EXPECT_EQ(state.Get("Anwendungsfenster", "KeinErgebnisfenster1"), "0");  // put back
  EXPECT_FALSE(state.Get("Anwendungsfenster", "Width"));
  EXPECT_TRUE(tree.Exists("home/.config/Haselwerk/zwilling/Zwilling/zwilling.bak"));
}

TEST_F(CommandLineTest, RelativeScriptPathIsTakenFromTheWorkingFolder) {
  tree.Write("jobs/Nacht.zwjob", Script(Job(1, "one"), "1"));
  const auto result = Run("Nacht.zwjob", tree.Path("jobs"));
  EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
  EXPECT_TRUE(Copied("one"));
  EXPECT_TRUE(tree.Exists("jobs/Nacht.log"));
}

TEST_F(CommandLineTest, FailedInputCheckGoesToStandardErrorAndTheBatchGoesOn) {
  std::string bad = Job(1, "bad");
  bad.replace(bad.find(tree.Path("bad/src")), tree.Path("bad/src").size(), tree.Path("bad/gone"));
  tree.Write("jobs/Nacht.zwjob", Script(bad + Job(2, "good"), "2"));
  const auto result = Run(tree.Path("jobs/Nacht.zwjob"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.errorOutput.find("Quellverzeichnis nicht gefunden !"), std::string::npos);
  EXPECT_TRUE(Copied("good"));
}

// A state database that cannot be written (a folder in its file's place): the files
// are copied, and the run says why its record is missing and fails.
TEST_F(CommandLineTest, AStateDatabaseThatCannotBeWrittenFailsTheRun) {
  const std::string database = tree.MakeFolder("home/.local/state/zwilling/state.db");
  tree.Write("jobs/Nacht.zwjob", Script(Job(1, "one"), "1"));
  const auto result = Run(tree.Path("jobs/Nacht.zwjob"));
  EXPECT_EQ(result.exitStatus, 1);
  const std::string line = "Job 1: Zustandsdatenbank nicht geschrieben: " + database + ": ";
  EXPECT_NE(result.errorOutput.find(line), std::string::npos) << result.errorOutput;
  EXPECT_TRUE(Copied("one"));
  EXPECT_NE(tree.Read("jobs/Nacht.log").find("Zustandsdatenbank nicht geschrieben: " + database),
            std::string::npos);
}

TEST_F(CommandLineTest, HelpAndVersionAreAnsweredOnStandardOutputAndWriteNothing) {
  struct Case {
    const char* option;
    const char* text;
  };
  const Case cases[] = {
      {"--help", "Aufruf: zwilling [Skriptdatei.zwjob]\n"},
      {"-h", "Aufruf: zwilling [Skriptdatei.zwjob]\n"},
      {"--version", "Zwilling " ZW_VERSION " Build: "},
  };
  for (const Case& c : cases) {
    const auto result = RunZwilling({c.option}, home, home);
    EXPECT_EQ(result.exitStatus, 0) << c.option << ": " << result.errorOutput;
    EXPECT_EQ(result.errorOutput, "") << c.option;
    EXPECT_TRUE(std::filesystem::is_empty(home)) << c.option << " wrote into the home folder";
    const auto shown = test::RunProgram({std::getenv("ZW_BINARY"), c.option},
                                        {"HOME=" + home, "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(shown.status, 0) << c.option;
    EXPECT_EQ(shown.output.rfind(c.text, 0), 0u) << shown.output;
  }
}

TEST_F(CommandLineTest, BadScriptsEndCleanlyWithAMessage) {
  std::string garbage;
  for (int i = 0; i < 200000; ++i) garbage += static_cast<char>((i * 2654435761u) >> 24);
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    int status;
  };
  const Case cases[] = {
      {"missing", "", 2},
      {"binary garbage", garbage, 2},
      {"negative count", "[Allgemein]\r\nAnzahl=-1\r\n", 2},
      {"count zero", "[Allgemein]\r\nAnzahl=0\r\n", 0},
      {"huge count, one job", Script(Job(5, "five"), "2000000000"), 0},
      {"huge line",
       Script(Job(1, "long") + "[Rest]\r\nx=" + std::string(8 << 20, 'y') + "\r\n", "1"), 0},
      {"invalid UTF-8", Script(Job(1, "latin") + "[Optionen2]\r\nfilter=\xE4\xFF\xFE\r\n", "1"), 0},
  };
  for (const Case& c : cases) {
    TempTree scripts;
    if (!c.content.empty()) scripts.Write("s.zwjob", c.content);
    const auto result = RunZwilling({scripts.Path("s.zwjob")}, home, tree.Root(), 120);
    ASSERT_FALSE(result.timedOut) << c.name;
    EXPECT_EQ(result.exitStatus, c.status) << c.name << ": " << result.errorOutput;
    if (c.status == 2) {
      EXPECT_NE(result.errorOutput.find("Skriptdatei"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(result.errorOutput, "") << c.name;
    }
    // A script that cannot be run leaves no empty log behind.
    EXPECT_EQ(scripts.Exists("s.log"), c.status != 2) << c.name;
    if (!c.content.empty()) {
      EXPECT_EQ(scripts.Read("s.zwjob"), c.content) << c.name;
    }
  }
  EXPECT_TRUE(Copied("five"));
  EXPECT_TRUE(Copied("long"));
  EXPECT_TRUE(Copied("latin"));
}

TEST_F(CommandLineTest, BackupRingTurnsFromOneUnattendedRunToTheNext) {
  tree.Write("jobs/Ring.zwjob",
             Script(Job(1, "ring", "anzahlbackups=3\r\nlaufendenummer=1\r\n"), "1"));
  const std::string script = tree.Path("jobs/Ring.zwjob");
  std::vector<std::string> numbers;
  for (int run = 0; run < 3; ++run) {
    const auto result = Run(script);
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    numbers.push_back(ReadIniKey(script, "Einstellungen1", "laufendenummer").value_or("?"));
    EXPECT_EQ(ReadIniKey(SettingsFile(), "Einstellungsformular", "laufendenummer"), numbers.back());
  }
  EXPECT_NE(numbers[0], "1");
  EXPECT_NE(numbers[0], numbers[1]);
  EXPECT_NE(numbers[1], numbers[2]);
}

}  // namespace
}  // namespace zw
