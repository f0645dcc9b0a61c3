#include "persistence/script_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "persistence/ini_file.h"
#include "session/script_commands.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::RecordingHost;
using test::TempTree;

// An application whose documents folder is a temporary folder.
class ScriptFilesTest : public ::testing::Test {
 protected:
  ScriptFilesTest() : app(platform::RealFileSystem()) {
    app.format = FormatSettings::German();
    app.paths.DocumentsFolder = tree.Root();
    app.paths.SettingsFolder = tree.Path("cfg/");
    app.paths.SettingsFile = tree.Path("cfg/zwilling.ini");
    Neuescripdatei1Click(app);
  }
  void Select(const std::string& source, const std::string& dest) {
    host.selected[0] = source;
    host.selected[1] = dest;
  }

  TempTree tree;
  Application app;
  RecordingHost host;
};

// The menu-item keys of a job section, in menu order.
const char* const kMenuKeys[] = {"Datei1",
                                 "NeueScripdatei1",
                                 "scripdateispeichern1",
                                 "Srciptdateiffnen1",
                                 "Verknpfungen1",
                                 "Beenden1",
                                 "Bearbeiten1",
                                 "estohneKopieren1",
                                 "Kopieren1",
                                 "Kopierenabbrechen1",
                                 "Jobanhngen1",
                                 "Scripdateiausfhren1",
                                 "Einstellungen1",
                                 "einstellungenmnu",
                                 "Netzerklaufwerk1",
                                 "fenstertauschen",
                                 "Logfileerstellen1",
                                 "shortformat",
                                 "Logzurcksetzen1",
                                 "Logspeichern1",
                                 "KeinErgebnisfenster1",
                                 "shutdownmnu",
                                 "Profile1",
                                 "BackupErsterstellung1",
                                 "BackupAktualisieren1",
                                 "FullSync1",
                                 "NeueDateienanfgen1",
                                 "KopiedesQuellverzeichnisses1",
                                 "Skript1",
                                 "Editoraufrufen1",
                                 "SkriptausEinstellungen1",
                                 "Hilfe1",
                                 "Hilfe2",
                                 "Info1",
                                 "NeueVersionholen1"};

std::string MenuLines(bool shutdown) {
  std::string lines;
  for (const char* key : kMenuKeys) {
    const std::string k = key;
    const bool on =
        k == "Logfileerstellen1" || k == "shortformat" || (shutdown && k == "shutdownmnu");
    lines += k + "=" + (on ? "1" : "0") + "\r\n";
  }
  return lines;
}

TEST_F(ScriptFilesTest, TwoAppendsAndASaveGiveTheDocumentedFile) {
  app.main.Filter = "*.*";
  app.main.Dateedit = 45352.5;
  app.main.Optionen = 5;
  app.settings.Delziel = true;
  app.settings.Maxminutes = 1;
  Select("D:\\Daten\\Projekte", "E:\\Sicherung\\Projekte");
  ASSERT_FALSE(Jobanhngen1Click(app, host));

  app.main.Filter = "*.jpg";
  app.main.Dateedit = 45352.75;
  app.main.Archivbit = false;
  app.main.Optionen = 0;
  app.main.Shutdownmnu = true;
  app.settings = SettingsOptions{};
  app.settings.Archvbit = false;
  app.settings.Anzahlbackups = 3;
  app.settings.Laufendenummer = 1;
  Select("D:\\Daten\\Fotos", "E:\\Sicherung\\Fotos");
  ASSERT_FALSE(Jobanhngen1Click(app, host));
  tree.MakeFolder("saved");
  ASSERT_FALSE(SaveScriptAs(app, tree.Path("saved/Sicherung.zwjob")));

  const std::string expected =
      "[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\nDateedit=45352,5\r\ndeletecheck=0\r\n"
      "negatecheck=0\r\narchivbit=1\r\noptionen=5\r\nauswahl=0\r\n" +
      MenuLines(false) +
      "Source=D:\\Daten\\Projekte\r\nDestination=E:\\Sicherung\\Projekte\r\n\r\n"
      "[Check]\r\nWroteSuccesful=1\r\n\r\n"
      "[Einstellungen1]\r\nSektionVorhanden=1\r\narchvbit=1\r\nshortformat=1\r\ndelquelle=0\r\n"
      "delziel=1\r\nmaxminutes=1\r\nreadonly=1\r\nsystem=0\r\nhidden=0\r\noverwritero=1\r\n"
      "createdatefolder=0\r\nuebergeordneterorder=1\r\nanzahlbackups=0\r\nlaufendenummer=0\r\n\r\n"
      "[Optionen2]\r\nSektionVorhanden=1\r\nfilter=*.jpg\r\nDateedit=45352,75\r\ndeletecheck=0\r\n"
      "negatecheck=0\r\narchivbit=0\r\noptionen=0\r\nauswahl=0\r\n" +
      MenuLines(true) +
      "Source=D:\\Daten\\Fotos\r\nDestination=E:\\Sicherung\\Fotos\r\n\r\n"
      "[Einstellungen2]\r\nSektionVorhanden=1\r\narchvbit=0\r\nshortformat=1\r\ndelquelle=0\r\n"
      "delziel=0\r\nmaxminutes=0\r\nreadonly=1\r\nsystem=0\r\nhidden=0\r\noverwritero=1\r\n"
      "createdatefolder=0\r\nuebergeordneterorder=1\r\nanzahlbackups=3\r\nlaufendenummer=1\r\n\r\n"
      "[Allgemein]\r\nAnzahl=2\r\n";
  EXPECT_EQ(tree.Read("LastScript.zwjob"), expected);
  EXPECT_EQ(tree.Read("saved/Sicherung.zwjob"), expected);
  // The working file stays the current script.
  EXPECT_EQ(app.script.Scriptname, tree.Path("LastScript.zwjob"));
}

TEST_F(ScriptFilesTest, AppendsWithoutAWorkingFileWriteNoCount) {
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(Jobanhngen1Click(app, host));
  EXPECT_EQ(app.script.Nummer, 3);
  EXPECT_EQ(IniFile::Load(app.script.Scriptname).SectionNames(),
            (std::vector<std::string>{"Optionen1", "Check", "Einstellungen1", "Optionen2",
                                      "Einstellungen2", "Optionen3", "Einstellungen3"}));
}

TEST_F(ScriptFilesTest, OpenedScriptTakesTheNextJobAfterItsCount) {
  tree.Write("jobs/Nacht.zwjob", "[Allgemein]\r\nAnzahl=2\r\n");
  OpenScript(app, tree.Path("jobs/Nacht.zwjob"));
  EXPECT_EQ(app.script.Nummer, 2);
  ASSERT_FALSE(Jobanhngen1Click(app, host));
  const IniFile ini = IniFile::Load(tree.Path("jobs/Nacht.zwjob"));
  EXPECT_TRUE(ini.HasSection("Optionen3"));
  EXPECT_TRUE(ini.HasSection("Einstellungen3"));
  EXPECT_EQ(ini.Get("Allgemein", "Anzahl"), "2");

  // A path that does not exist: no jobs, and the next append creates it.
  OpenScript(app, tree.Path("jobs/Neu.zwjob"));
  EXPECT_EQ(app.script.Nummer, 0);
  ASSERT_FALSE(Jobanhngen1Click(app, host));
  EXPECT_TRUE(IniFile::Load(tree.Path("jobs/Neu.zwjob")).HasSection("optionen1"));
}

TEST_F(ScriptFilesTest, CountsThatNameNoJobsGiveZero) {
  for (const char* text :
       {"[Allgemein]\nAnzahl=-4\n", "[Allgemein]\nAnzahl=zwei\n", "[Optionen1]\n"}) {
    tree.Write("s.zwjob", text);
    Oeffnen(app.script, tree.Path("s.zwjob"));
    EXPECT_EQ(app.script.Nummer, 0) << text;
  }
}

TEST_F(ScriptFilesTest, SaveReplacesAnExistingFileAndKeepsTheWorkingFile) {
  ASSERT_FALSE(Jobanhngen1Click(app, host));
  tree.Write("old.zwjob", "something else entirely");
  ASSERT_FALSE(SaveScriptAs(app, tree.Path("old.zwjob")));
  EXPECT_EQ(tree.Read("old.zwjob"), tree.Read("LastScript.zwjob"));
  // Saving onto the working file itself changes nothing but the count.
  ASSERT_FALSE(SaveScriptAs(app, app.script.Scriptname));
  EXPECT_EQ(IniFile::Load(app.script.Scriptname).Get("Allgemein", "Anzahl"), "1");
}

TEST_F(ScriptFilesTest, JobRoundTripAndMissingSections) {
  app.main.Filter = "*.doc";
  app.main.Keinergebnisfenster1 = false;
  app.settings.Anzahlbackups = 5;
  Select("/src/", "/dst/");
  app.script.Nummer = 11;  // the next job is 12: two-digit section names
  ASSERT_FALSE(Jobanhngen1Click(app, host));
  EXPECT_TRUE(IniFile::Load(app.script.Scriptname).HasSection("Optionen12"));

  MainWindowOptions main;
  SettingsOptions settings;
  RecordingHost trees;
  trees.selected[0] = "/before/";
  EXPECT_FALSE(Joblesen(app.script, 2, main, trees, false, app.format));
  EXPECT_FALSE(Readfromfile(app.script.Scriptname, 2, settings, app.format));
  EXPECT_EQ(main.Filter, "*.*");
  EXPECT_EQ(trees.selected[0], "/before/");

  ASSERT_TRUE(Joblesen(app.script, 12, main, trees, false, app.format));
  EXPECT_EQ(main.Filter, "*.doc");
  EXPECT_FALSE(main.Keinergebnisfenster1);
  EXPECT_EQ(trees.selected[0], "/src/");
  EXPECT_EQ(trees.selected[1], "/dst/");
  ASSERT_TRUE(Readfromfile(app.script.Scriptname, 12, settings, app.format));
  EXPECT_EQ(settings.Anzahlbackups, 5);
  // In command-line mode the job cannot bring the result window back.
  ASSERT_TRUE(Joblesen(app.script, 12, main, trees, true, app.format));
  EXPECT_TRUE(main.Keinergebnisfenster1);
}

TEST_F(ScriptFilesTest, JobWithoutFolderKeysKeepsTheTreesPaths) {
  tree.Write("s.zwjob", "[Check]\nWroteSuccesful=1\n[Optionen1]\nSektionVorhanden=1\n");
  app.script.Scriptname = tree.Path("s.zwjob");
  RecordingHost trees;
  trees.selected[0] = "/keep-src/";
  trees.selected[1] = "/keep-dst/";
  MainWindowOptions main;
  ASSERT_TRUE(Joblesen(app.script, 1, main, trees, false, app.format));
  EXPECT_EQ(trees.selected[0], "/keep-src/");
  EXPECT_EQ(trees.selected[1], "/keep-dst/");
}

TEST_F(ScriptFilesTest, ExistingJobNumbersComeFromTheSectionNames) {
  tree.Write(
      "s.zwjob",
      "[Optionen3]\n[optionen1]\n[Optionen012]\n[Optionen12]\n[Optionen-2]\n[Optionen]\n"
      "[Optionen99999999999]\n[Optionen2147483647]\n[OptionenX]\n[Einstellungen5]\n[Optionen1]\n");
  const std::string path = tree.Path("s.zwjob");
  EXPECT_EQ(ExistingJobNumbers(path, 2000000000), (std::vector<std::int32_t>{1, 3, 12}));
  EXPECT_EQ(ExistingJobNumbers(path, 2147483647),
            (std::vector<std::int32_t>{1, 3, 12, 2147483647}));
  EXPECT_EQ(ExistingJobNumbers(path, 3), (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(ExistingJobNumbers(path, 0).empty());
  EXPECT_TRUE(ExistingJobNumbers(path, -5).empty());
}

TEST_F(ScriptFilesTest, AppendAtTheLargestNumberIsRefused) {
  app.script.Nummer = 2147483647;
  EXPECT_TRUE(Jobanhngen1Click(app, host));
  EXPECT_EQ(app.script.Nummer, 2147483647);
  EXPECT_FALSE(tree.Exists("LastScript.zwjob"));
}

}  // namespace
}  // namespace zw
