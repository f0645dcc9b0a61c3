// The file association and the shortcuts on private XDG folders, checked with the
// real freedesktop clients (gio, xdg-mime, desktop-file-validate) and a fake
// program that records how it was started.
#include "persistence/desktop_integration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/file_io.h"
#include "common/platform/services/desktop_tools.h"
#include "persistence/desktop_entries.h"
#include "support/child_process.h"
#include "support/job_script.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::RunInChild;
using test::RunProgram;
using test::TempTree;

// Records the calls instead of running anything; the default goes into
// mimeapps.list as GIO writes it.
class RecordingTools : public platform::DesktopTools {
 public:
  explicit RecordingTools(std::string mimeapps) : mimeapps_(std::move(mimeapps)) {}
  int Run(const std::vector<std::string>& argv) override {
    runs.push_back(argv);
    return 0;
  }
  std::string DefaultApplication(const std::string& mimeType) override { return knownDefault; }
  bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId) override {
    ++setDefaults;
    return !WriteFileAtomically(mimeapps_,
                                "[Default Applications]\n" + mimeType + "=" + desktopId + ";\n");
  }
  void MarkTrusted(const std::string& path) override { trusted.push_back(path); }

  std::vector<std::vector<std::string>> runs;
  std::string knownDefault;  // what the desktop answers as the type's application
  int setDefaults = 0;
  std::vector<std::string> trusted;

 private:
  std::string mimeapps_;
};

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  DesktopIntegrationTest() {
    home = tree.MakeFolder("home") + "/";
    places.home = home;
    places.dataHome = home + ".local/share/";
    places.configHome = home + ".config/";
    places.desktop = tree.MakeFolder("home/Schreibtisch");
    tree.MakeFolder("home/.config");
  }

  // The environment of the clients: only the private folders, no display, no bus.
  std::vector<std::string> ClientEnv(const std::string& dataDirs = "/usr/share") const {
    return {"HOME=" + home,
            "XDG_DATA_HOME=" + places.dataHome,
            "XDG_CONFIG_HOME=" + places.configHome,
            "XDG_DATA_DIRS=" + dataDirs,
            "XDG_CONFIG_DIRS=/etc/xdg",
            "PATH=/usr/bin:/bin",
            "LC_ALL=C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "no-session-bus"};
  }

  // RegisterFileAssociation with the real tools, in a child: GIO keeps the XDG
  // folders of its process.
  int RegisterInChild(const std::string& program, const std::string& dataDirs = "/usr/share",
                      const std::string& path = "/usr/bin:/bin") {
    return RunInChild(
        {{"HOME", home},
         {"PATH", path},
         {"XDG_DATA_HOME", places.dataHome},
         {"XDG_CONFIG_HOME", places.configHome},
         {"XDG_DATA_DIRS", dataDirs},
         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "no-session-bus"}},
        [&] {
          return RegisterFileAssociation(places, program, platform::SystemDesktopTools()) ? 1 : 0;
        });
  }

  // A program that writes the number of its arguments and each on a line.
  std::string FakeProgram(const std::string& folder) {
    std::string program = tree.MakeFolder(folder) + "/zwilling";
    const std::string record = tree.Path("record");
    tree.Write(folder + "/zwilling",
               "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                   record + ".tmp' && mv '" + record + ".tmp' '" + record + "'\n");
    ::chmod(program.c_str(), 0755);
    return program;
  }

  // The files a package installs into the data folder sys/, the entry's Exec as
  // given, and the databases its triggers build.
  std::string InstallSystemWide(const std::string& exec, bool withMime = true) {
    std::string sys = tree.MakeFolder("sys") + "/";
    std::string entry = DesktopEntryText("x");
    entry.replace(entry.find("Exec=x %f"), 9, "Exec=" + exec);
    tree.Write("sys/applications/" + std::string(kDesktopEntryId), entry);
    if (withMime) tree.Write("sys/mime/packages/zwilling.xml", MimePackageText());
    return sys;
  }

  std::string Mimeapps() const { return places.configHome + "mimeapps.list"; }
  std::string Entry() const {
    return places.dataHome + "applications/" + std::string(kDesktopEntryId);
  }

  TempTree tree;
  std::string home;
  DesktopPlaces places;
};

TEST_F(DesktopIntegrationTest, ClientsOpenAJobWithTheProgramWhosePathHasBlankQuoteDollarBackslash) {
  const std::string program = FakeProgram("my apps/it's \"Q\" $HOME \\x`y`");
  ASSERT_EQ(RegisterInChild(program), 0);
  const std::string job = tree.Write("jobs/my job.zwjob", "[Check]\r\nWroteSuccesful=1\r\n");

  const auto type = RunProgram({"gio", "info", "-a", "standard::content-type", job}, ClientEnv());
  EXPECT_NE(type.output.find("standard::content-type: application/x-zwilling-job"),
            std::string::npos)
      << type.output;
  const auto mime = RunProgram({"gio", "mime", std::string(kJobMimeType)}, ClientEnv());
  EXPECT_NE(
      mime.output.find(
          "Default application for “application/x-zwilling-job”: de.haselwerk.zwilling.desktop"),
      std::string::npos)
      << mime.output;
  const auto query =
      RunProgram({"xdg-mime", "query", "default", std::string(kJobMimeType)}, ClientEnv());
  EXPECT_EQ(query.output, "de.haselwerk.zwilling.desktop\n");
  const auto filetype = RunProgram({"xdg-mime", "query", "filetype", job}, ClientEnv());
  EXPECT_EQ(filetype.output, "application/x-zwilling-job\n");
  const auto valid = RunProgram({"desktop-file-validate", Entry()}, ClientEnv());
  EXPECT_EQ(valid.status, 0) << valid.output;

  const auto open = RunProgram({"gio", "open", job}, ClientEnv());
  EXPECT_EQ(open.status, 0) << open.output;
  ASSERT_TRUE(test::WaitForFile(tree.Path("record"))) << "the program was not started";
  EXPECT_EQ(tree.Read("record"), "1\n" + job + "\n");
}

TEST_F(DesktopIntegrationTest, OpeningAJobRunsTheRealProgramHeadless) {
  const char* binary = std::getenv("ZW_BINARY");
  ASSERT_TRUE(binary && *binary);
  ASSERT_EQ(RegisterInChild(binary), 0);
  tree.Write("src/a.txt", "content");
  tree.MakeFolder("dst");
  const std::string job =
      tree.Write("jobs/Nacht.zwjob", test::SingleJobScript(tree.Path("src"), tree.Path("dst")));
  const auto open = RunProgram({"gio", "open", job}, ClientEnv());
  EXPECT_EQ(open.status, 0) << open.output;
  ASSERT_TRUE(test::WaitForFile(tree.Path("jobs/Nacht.log"), 60)) << "no log beside the script";
  EXPECT_EQ(tree.Read("dst/a.txt"), "content");
}

TEST_F(DesktopIntegrationTest, ASecondStartWritesNothingAndRunsNothing) {
  RecordingTools tools(Mimeapps());
  ASSERT_FALSE(RegisterFileAssociation(places, "/opt/zwilling", tools));
  EXPECT_EQ(tools.runs.size(), 2u);  // the MIME and the desktop database
  EXPECT_EQ(tools.setDefaults, 1);
  const std::string mime = places.dataHome + "mime/packages/zwilling.xml";
  EXPECT_EQ(tree.Read("home/.local/share/mime/packages/zwilling.xml"), MimePackageText());
  EXPECT_EQ(tree.Read("home/.local/share/applications/de.haselwerk.zwilling.desktop"),
            DesktopEntryText("/opt/zwilling"));
  // The databases exist after a real first run; a second start finds them.
  tree.Write("home/.local/share/mime/mime.cache", "cache");
  tree.Write("home/.local/share/applications/mimeinfo.cache", "cache");
  const ino_t mimeInode = Inode(mime), entryInode = Inode(Entry());

  tools.runs.clear();
  ASSERT_FALSE(RegisterFileAssociation(places, "/opt/zwilling", tools));
  EXPECT_TRUE(tools.runs.empty());
  EXPECT_EQ(tools.setDefaults, 1);
  EXPECT_EQ(Inode(mime), mimeInode);
  EXPECT_EQ(Inode(Entry()), entryInode);

  // A moved program rewrites its entry and updates the desktop database only.
  ASSERT_FALSE(RegisterFileAssociation(places, "/usr/bin/zwilling", tools));
  ASSERT_EQ(tools.runs.size(), 1u);
  EXPECT_EQ(tools.runs[0], (std::vector<std::string>{"update-desktop-database", "--quiet",
                                                     places.dataHome + "applications"}));
  EXPECT_EQ(Inode(mime), mimeInode);
  EXPECT_NE(tree.Read("home/.local/share/applications/de.haselwerk.zwilling.desktop")
                .find("\nExec=/usr/bin/zwilling %f\n"),
            std::string::npos);

  // Another program made the default: taken back.
  tree.Write(
      "home/.config/mimeapps.list",
      "[Default "
      "Applications]\napplication/x-zwilling-job=other.desktop;de.haselwerk.zwilling.desktop;\n");
  ASSERT_FALSE(RegisterFileAssociation(places, "/usr/bin/zwilling", tools));
  EXPECT_EQ(tools.setDefaults, 2);
  EXPECT_EQ(tree.Read("home/.config/mimeapps.list"),
            "[Default Applications]\napplication/x-zwilling-job=de.haselwerk.zwilling.desktop;\n");
}

TEST_F(DesktopIntegrationTest, AnUnwritableFolderIsReportedAndTheOtherStepsStillRun) {
  RecordingTools tools(Mimeapps());
  tree.Write("home/.local/share/mime", "a file where the folder belongs");
  EXPECT_TRUE(RegisterFileAssociation(places, "/opt/zwilling", tools));
  EXPECT_TRUE(tree.Exists("home/.local/share/applications/de.haselwerk.zwilling.desktop"));
  EXPECT_EQ(tools.setDefaults, 1);
  places.dataHome.clear();  // no HOME
  EXPECT_TRUE(RegisterFileAssociation(places, "/opt/zwilling", tools));
}

TEST_F(DesktopIntegrationTest, DesktopIconIsAnExecutableTrustedEntryStartingInTheProgramFolder) {
  RecordingTools tools(Mimeapps());
  ASSERT_FALSE(CreateDesktopLink(places, "/opt/z w/zwilling", tools));
  const std::string icon = places.desktop + "/zwilling.desktop";
  EXPECT_EQ(tree.Read("home/Schreibtisch/zwilling.desktop"),
            DesktopEntryText("/opt/z w/zwilling", "/opt/z w/"));
  struct stat st {};
  ASSERT_EQ(::stat(icon.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(tools.trusted, std::vector<std::string>{icon});
  const auto valid = RunProgram({"desktop-file-validate", icon}, ClientEnv());
  EXPECT_EQ(valid.status, 0) << valid.output;
}

TEST_F(DesktopIntegrationTest, NoDesktopFolderCreatesNothingAndIsNoFailure) {
  RecordingTools tools(Mimeapps());
  for (const std::string& desktop :
       {std::string(), home, home + "Desktop", home.substr(0, home.size() - 1)}) {
    places.desktop = desktop;
    EXPECT_FALSE(CreateDesktopLink(places, "/opt/zwilling", tools)) << desktop;
  }
  EXPECT_FALSE(tree.Exists("home/zwilling.desktop"));
  EXPECT_FALSE(tree.Exists("home/Desktop"));
  EXPECT_TRUE(tools.trusted.empty());

  places.desktop = tree.Path("home/Schreibtisch");
  tree.MakeFolder("home/Schreibtisch/zwilling.desktop");  // cannot be replaced
  EXPECT_TRUE(CreateDesktopLink(places, "/opt/zwilling", tools));
}

TEST_F(DesktopIntegrationTest, ProgramMenuFolderHoldsTheEntryAndASecondPressReplacesIt) {
  RecordingTools tools(Mimeapps());
  ASSERT_FALSE(CreateProgramMenuLink(places, "/opt/zwilling", tools));
  ASSERT_FALSE(CreateProgramMenuLink(places, "/usr/bin/zwilling", tools));
  EXPECT_EQ(tree.Read("home/.config/menus/applications-merged/haselwerk-programme.menu"),
            MenuMergeText());
  EXPECT_EQ(tree.Read("home/.local/share/desktop-directories/haselwerk-programme.directory"),
            MenuDirectoryText());
  EXPECT_EQ(tree.Read("home/.local/share/applications/de.haselwerk.zwilling.desktop"),
            DesktopEntryText("/usr/bin/zwilling"));
  for (const std::string& file :
       {Entry(), places.dataHome + "desktop-directories/haselwerk-programme.directory"}) {
    const auto valid = RunProgram({"desktop-file-validate", file}, ClientEnv());
    EXPECT_EQ(valid.status, 0) << file << valid.output;
  }
  places.configHome = tree.Write("blocker", "a file where the folder belongs") + "/";
  EXPECT_TRUE(CreateProgramMenuLink(places, "/opt/zwilling", tools));
}

TEST_F(DesktopIntegrationTest, AnInstalledProgramUsesTheSystemsFilesAndWritesNothingForTheUser) {
  const std::string program = FakeProgram("bin");
  const std::string build = FakeProgram("build");
  struct Case {
    const char* name;
    std::string exec;
    bool withMime;
    std::string program;
    bool installed;
  };
  const Case cases[] = {
      {"by name on the search path", "zwilling %f", true, program, true},
      {"by its path", program + " %f", true, program, true},
      {"by its path, quoted", "\"" + program + "\" %f", true, program, true},
      {"a build folder's program", "zwilling %f", true, build, false},
      {"no MIME package", "zwilling %f", false, program, false},
      {"a name found nowhere", "zwilling-other %f", true, program, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(tree.Path("sys"));
    std::filesystem::remove_all(tree.Path("home/.local"));
    places.dataDirs = {tree.Path("empty/"), InstallSystemWide(c.exec, c.withMime)};
    places.programSearchPath = {tree.Path("nowhere/"), tree.Path("bin/")};
    EXPECT_EQ(InstalledSystemWide(places, c.program), c.installed) << c.name;
    RecordingTools tools(Mimeapps());
    tools.knownDefault = std::string(kDesktopEntryId);
    EXPECT_FALSE(RegisterFileAssociation(places, c.program, tools)) << c.name;
    EXPECT_EQ(tree.Exists("home/.local"), !c.installed) << c.name;
    EXPECT_EQ(tools.runs.empty(), c.installed) << c.name;
  }
  // The first data folder holding the entry is the one that counts.
  tree.Write("first/applications/" + std::string(kDesktopEntryId),
             "[Desktop Entry]\nExec=/opt/other/zwilling %f\n");
  places.dataDirs = {tree.Path("first/"), InstallSystemWide("zwilling %f")};
  EXPECT_FALSE(InstalledSystemWide(places, program));

  // The default is set only when the desktop knows no application for the type.
  std::filesystem::remove_all(tree.Path("home/.local"));
  places.dataDirs = {InstallSystemWide("zwilling %f")};
  for (const char* known : {"de.haselwerk.zwilling.desktop", "editor.desktop", ""}) {
    RecordingTools tools(Mimeapps());
    tools.knownDefault = known;
    EXPECT_FALSE(RegisterFileAssociation(places, program, tools));
    EXPECT_EQ(tools.setDefaults, *known ? 0 : 1) << known;
    EXPECT_TRUE(tools.runs.empty());
  }
}

TEST_F(DesktopIntegrationTest, AnInstalledProgramRemovesWhatEarlierStartsWroteForTheUser) {
  const std::string program = FakeProgram("bin");
  places.dataDirs = {InstallSystemWide("zwilling %f")};
  places.programSearchPath = {tree.Path("bin/")};
  RecordingTools tools(Mimeapps());
  tools.knownDefault = std::string(kDesktopEntryId);
  // A start from the build folder, and an entry under the ID of earlier versions,
  // which is still the user's default; the icon the user replaced by their own.
  ASSERT_FALSE(RegisterFileAssociation(places, FakeProgram("build"), tools));
  tree.Write("home/.local/share/applications/haselwerk-zwilling.desktop",
             DesktopEntryText("/opt/old/zwilling"));
  tree.Write("home/.config/mimeapps.list",
             "[Default Applications]\napplication/x-zwilling-job=haselwerk-zwilling.desktop;\n");
  const std::string icon = "home/.local/share/icons/hicolor/scalable/apps/haselwerk-zwilling.svg";
  tree.Write(icon, "<svg>the user's own</svg>");
  tools.runs.clear();

  ASSERT_FALSE(RegisterFileAssociation(places, program, tools));
  EXPECT_FALSE(tree.Exists("home/.local/share/applications/de.haselwerk.zwilling.desktop"));
  EXPECT_FALSE(tree.Exists("home/.local/share/applications/haselwerk-zwilling.desktop"));
  EXPECT_FALSE(tree.Exists("home/.local/share/mime/packages/zwilling.xml"));
  EXPECT_EQ(tree.Read(icon), "<svg>the user's own</svg>");
  EXPECT_EQ(tools.runs,
            (std::vector<std::vector<std::string>>{
                {"update-desktop-database", "--quiet", places.dataHome + "applications"},
                {"update-mime-database", places.dataHome + "mime"}}));
  EXPECT_EQ(tree.Read("home/.config/mimeapps.list"),
            "[Default Applications]\napplication/x-zwilling-job=de.haselwerk.zwilling.desktop;\n");

  // Nothing left to remove: nothing runs.
  tools.runs.clear();
  ASSERT_FALSE(RegisterFileAssociation(places, program, tools));
  EXPECT_TRUE(tools.runs.empty());
}

TEST_F(DesktopIntegrationTest, ClientsOpenAJobWithTheInstalledProgramThroughTheSystemsFiles) {
  const std::string program = FakeProgram("bin");
  const std::string sys = InstallSystemWide("zwilling %f");
  ASSERT_EQ(RunProgram({"update-mime-database", sys + "mime"}, ClientEnv()).status, 0);
  ASSERT_EQ(RunProgram({"update-desktop-database", sys + "applications"}, ClientEnv()).status, 0);
  places.dataDirs = {sys};
  places.programSearchPath = {tree.Path("bin/")};
  const std::string path = tree.Path("bin") + ":/usr/bin:/bin";
  ASSERT_EQ(RegisterInChild(program, sys, path), 0);
  EXPECT_FALSE(tree.Exists("home/.local")) << "wrote into the user's data folder";
  EXPECT_FALSE(tree.Exists("home/.config/mimeapps.list")) << "set a default that was there";

  std::vector<std::string> env = ClientEnv(sys);
  for (std::string& e : env) {
    if (e.starts_with("PATH=")) e = "PATH=" + path;
  }
  const std::string job = tree.Write("jobs/Nacht.zwjob", "[Check]\r\nWroteSuccesful=1\r\n");
  const auto query = RunProgram({"xdg-mime", "query", "default", std::string(kJobMimeType)}, env);
  EXPECT_EQ(query.output, std::string(kDesktopEntryId) + "\n");
  const auto open = RunProgram({"gio", "open", job}, env);
  EXPECT_EQ(open.status, 0) << open.output;
  ASSERT_TRUE(test::WaitForFile(tree.Path("record"))) << "the program was not started";
  EXPECT_EQ(tree.Read("record"), "1\n" + job + "\n");
}

TEST(DesktopPlacesTest, BaseFoldersFromTheEnvironment) {
  const auto env = [](const std::map<std::string, std::string>& vars) {
    return [vars](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  DesktopPlaces p = DesktopPlacesFrom(env({{"HOME", "/home/anna"}}), "/home/anna/Schreibtisch");
  EXPECT_EQ(p.dataHome, "/home/anna/.local/share/");
  EXPECT_EQ(p.configHome, "/home/anna/.config/");
  EXPECT_EQ(p.desktop, "/home/anna/Schreibtisch");
  p = DesktopPlacesFrom(
      env({{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "relative"}}), "");
  EXPECT_EQ(p.dataHome, "/d/");
  EXPECT_EQ(p.configHome, "/h/.config/");
  EXPECT_EQ(p.dataDirs, (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
  EXPECT_TRUE(p.programSearchPath.empty());
  p = DesktopPlacesFrom(env({{"HOME", "relative"},
                             {"XDG_DATA_DIRS", "/opt/share:rel:/usr/share/"},
                             {"PATH", "/usr/bin::.:/bin/"}}),
                        "");
  EXPECT_EQ(p.dataHome, "");
  EXPECT_EQ(p.dataDirs, (std::vector<std::string>{"/opt/share/", "/usr/share/"}));
  EXPECT_EQ(p.programSearchPath, (std::vector<std::string>{"/usr/bin/", "/bin/"}));
}

}  // namespace
}  // namespace zw
