#include "persistence/form_state.h"

#include <gtest/gtest.h>

#include "persistence/ini_file.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

class FormStateTest : public ::testing::Test {
 protected:
  std::string File() const { return tree.Path("zwilling.ini"); }
  TempTree tree;
  FormatSettings comma = FormatSettings::German();
};

TEST_F(FormStateTest, FirstStartChangesNothing) {
  MainWindowOptions main;
  main.Filter = "*.txt";
  EXPECT_FALSE(RestoreFormControls(main, File(), kMainWindowForm, comma));
  EXPECT_EQ(main.Filter, "*.txt");
  EXPECT_FALSE(tree.Exists("zwilling.ini"));
  EXPECT_FALSE(tree.Exists("zwilling.bak"));
}

TEST_F(FormStateTest, SavedControlsLoadBackAndTheBackupCopyIsTheFileAsRead) {
  SettingsOptions saved;
  saved.Maxminutes = 1.5;
  saved.Anzahlbackups = 3;
  saved.Laufendenummer = 2;
  saved.Delziel = true;
  saved.ReadOnly = false;
  ASSERT_FALSE(SaveFormControls(saved, File(), kSettingsDialogForm, comma));
  const std::string written = tree.Read("zwilling.ini");
  EXPECT_NE(written.find("[Check]\r\nWroteSuccesful=1\r\n"), std::string::npos);
  EXPECT_NE(written.find("maxminutes=1,5\r\n"), std::string::npos);

  SettingsOptions loaded;
  ASSERT_TRUE(RestoreFormControls(loaded, File(), kSettingsDialogForm, comma));
  EXPECT_EQ(loaded.Maxminutes, 1.5);
  EXPECT_EQ(loaded.Anzahlbackups, 3);
  EXPECT_EQ(loaded.Laufendenummer, 2);
  EXPECT_TRUE(loaded.Delziel);
  EXPECT_FALSE(loaded.ReadOnly);
  EXPECT_EQ(tree.Read("zwilling.bak"), written);
}

TEST_F(FormStateTest, FileWithoutMarkerIsReplacedByItsBackupCopy) {
  const std::string good =
      "[Anwendungsfenster]\r\nSektionVorhanden=1\r\nfilter=*.doc\r\n\r\n"
      "[Check]\r\nWroteSuccesful=1\r\n\r\n";
  tree.Write("zwilling.bak", good);
  tree.Write("zwilling.ini", "[Anwendungsfenster]\r\nSektionVorhanden=1\r\nfilter=*.half\r\n");
  MainWindowOptions main;
  ASSERT_TRUE(RestoreFormControls(main, File(), kMainWindowForm, comma));
  EXPECT_EQ(main.Filter, "*.doc");
  EXPECT_EQ(tree.Read("zwilling.ini"), good);

  // Without a backup copy the unmarked file is read as it is.
  TempTree other;
  other.Write("s.zwjob", "[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.x\r\n");
  ASSERT_TRUE(LoadControls(main, other.Path("s.zwjob"), "Optionen1", comma));
  EXPECT_EQ(main.Filter, "*.x");
  EXPECT_FALSE(other.Exists("s.bak"));
}

TEST_F(FormStateTest, MissingFileComesBackFromItsBackupCopy) {
  tree.Write("zwilling.bak", "[Einstellungsformular]\r\nSektionVorhanden=1\r\nanzahlbackups=4\r\n");
  SettingsOptions settings;
  ASSERT_TRUE(RestoreFormControls(settings, File(), kSettingsDialogForm, comma));
  EXPECT_EQ(settings.Anzahlbackups, 4);
  EXPECT_TRUE(tree.Exists("zwilling.ini"));
}

TEST_F(FormStateTest, ValuesThatDoNotParseKeepTheControlsState) {
  tree.Write("zwilling.ini",
             "[Check]\nWroteSuccesful=0x1\n"
             "[Anwendungsfenster]\nsektionvorhanden=1\n"
             "DELETECHECK=0x1\nnegatecheck=ja\nARCHIVBIT=0\nOptionen=9\nauswahl=-5\n"
             "dateedit=45352.5\nFILTER=*.mp3\nshutdownmnu=2\n"
             "[Einstellungsformular]\nSektionVorhanden=1\nmaxminutes=1,5\nanzahlbackups=3\n"
             "laufendenummer=2.6\n");
  MainWindowOptions main;
  main.Negatecheck = true;
  main.Dateedit = 7.25;
  ASSERT_TRUE(RestoreFormControls(main, File(), kMainWindowForm, FormatSettings{}));
  EXPECT_TRUE(main.Deletecheck);  // 0x1 is true
  EXPECT_TRUE(main.Negatecheck);  // "ja" is no integer: unchanged
  EXPECT_FALSE(main.Archivbit);
  EXPECT_TRUE(main.Shutdownmnu);
  EXPECT_EQ(main.Optionen, 7);        // as the radio group takes it: its last item
  EXPECT_EQ(main.Auswahl, -1);        // none
  EXPECT_EQ(main.Dateedit, 45352.5);  // point locale
  EXPECT_EQ(main.Filter, "*.mp3");

  SettingsOptions settings;
  settings.Maxminutes = 4;
  ASSERT_TRUE(RestoreFormControls(settings, File(), kSettingsDialogForm, FormatSettings{}));
  EXPECT_EQ(settings.Maxminutes, 1.5);    // "1,5" under a point locale: either separator
  EXPECT_EQ(settings.Anzahlbackups, 3);   // "3" reads under both
  EXPECT_EQ(settings.Laufendenummer, 3);  // a whole-number field rounds
}

// The large-deletion guard is stored only when off: a file with the default stays as
// it was, and a section without the key (older files among them) reads on, whatever
// the earlier job or the dialog had.
TEST_F(FormStateTest, TheGuardIsStoredOnlyWhenOffAndReadsOnWithoutItsKey) {
  SettingsOptions s;
  s.Bigdelete = false;
  ASSERT_FALSE(SaveFormControls(s, File(), kSettingsDialogForm, comma));
  EXPECT_NE(tree.Read("zwilling.ini").find("laufendenummer=0\r\nbigdelete=0\r\n"),
            std::string::npos);
  SettingsOptions loaded;
  ASSERT_TRUE(RestoreFormControls(loaded, File(), kSettingsDialogForm, comma));
  EXPECT_FALSE(loaded.Bigdelete);

  s.Bigdelete = true;
  ASSERT_FALSE(SaveFormControls(s, File(), kSettingsDialogForm, comma));
  EXPECT_EQ(tree.Read("zwilling.ini").find("bigdelete"), std::string::npos);
  ASSERT_TRUE(RestoreFormControls(loaded, File(), kSettingsDialogForm, comma));
  EXPECT_TRUE(loaded.Bigdelete);

  // An older file: every other key keeps its value when absent, this one does not.
  tree.Write("zwilling.ini",
             "[Check]\r\nWroteSuccesful=1\r\n\r\n[Einstellungsformular]\r\n"
             "SektionVorhanden=1\r\narchvbit=0\r\n");
  loaded.Bigdelete = false;
  loaded.Delziel = true;
  ASSERT_TRUE(RestoreFormControls(loaded, File(), kSettingsDialogForm, comma));
  EXPECT_TRUE(loaded.Bigdelete);
  EXPECT_TRUE(loaded.Delziel);
  EXPECT_FALSE(loaded.Archvbit);
}

// Kept versions are stored only when not the default (off, 30 days), after the guard;
// a section without the keys reads off and 30, whatever the model had.
TEST_F(FormStateTest, VersionsAreStoredOnlyWhenNotTheDefault) {
  struct {
    bool on;
    int days;
    const char* stored;  // the lines after the guard's
  } const cases[] = {
      {false, 30, "\r\n"},
      {true, 30, "versionen=1\r\n\r\n"},
      {true, 0, "versionen=1\r\nversionentage=0\r\n\r\n"},
      {false, 7, "versionentage=7\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsOptions s;
    s.Bigdelete = false;
    s.Versionen = c.on;
    s.Versionentage = c.days;
    ASSERT_FALSE(SaveFormControls(s, File(), kSettingsDialogForm, comma));
    const std::string ini = tree.Read("zwilling.ini");
    const auto guard = ini.find("bigdelete=0\r\n");
    ASSERT_NE(guard, std::string::npos) << ini;
    EXPECT_EQ(ini.substr(guard + 13, std::string_view(c.stored).size()), c.stored) << ini;
    SettingsOptions loaded;
    loaded.Versionen = !c.on;
    loaded.Versionentage = 99;
    ASSERT_TRUE(RestoreFormControls(loaded, File(), kSettingsDialogForm, comma));
    EXPECT_EQ(loaded.Versionen, c.on);
    EXPECT_EQ(loaded.Versionentage, c.days);
  }
  tree.Write("zwilling.ini",
             "[Check]\r\nWroteSuccesful=1\r\n\r\n[Einstellungsformular]\r\n"
             "SektionVorhanden=1\r\narchvbit=0\r\n");
  SettingsOptions older;
  older.Versionen = true;
  older.Versionentage = 5;
  ASSERT_TRUE(RestoreFormControls(older, File(), kSettingsDialogForm, comma));
  EXPECT_FALSE(older.Versionen);
  EXPECT_EQ(older.Versionentage, 30);
}

TEST_F(FormStateTest, SectionWithoutItsMarkerIsNotLoaded) {
  tree.Write("zwilling.ini",
             "[Check]\nWroteSuccesful=1\n[Anwendungsfenster]\nfilter=*.x\nSektionVorhanden=0\n");
  MainWindowOptions main;
  EXPECT_FALSE(RestoreFormControls(main, File(), kMainWindowForm, comma));
  EXPECT_EQ(main.Filter, "*.*");
}

TEST_F(FormStateTest, SavingTwiceKeepsOneOfEachKeyAndOtherSections) {
  tree.Write("zwilling.ini",
             "[Lastval]\r\nSource=/a/\r\n[Ergebnis]\r\nbreite=3\r\nfree text line\r\n");
  MainWindowOptions main;
  ASSERT_FALSE(SaveFormControls(main, File(), kMainWindowForm, comma));
  main.Filter = "*.png";
  ASSERT_FALSE(SaveFormControls(main, File(), kMainWindowForm, comma));
  const std::string text = tree.Read("zwilling.ini");
  auto count = [&](const std::string& needle) {
    int n = 0;
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("SektionVorhanden="), 1);
  EXPECT_EQ(count("WroteSuccesful="), 1);
  EXPECT_EQ(count("\r\nfilter="), 1);
  EXPECT_EQ(count("\r\nNeueVersionholen1="), 1);
  EXPECT_EQ(count("[Check]"), 1);
  EXPECT_NE(text.find("filter=*.png\r\n"), std::string::npos);
  EXPECT_EQ(
      text.rfind("[Lastval]\r\nSource=/a/\r\n\r\n[Ergebnis]\r\nbreite=3\r\nfree text line\r\n\r\n",
                 0),
      0u);
}

TEST_F(FormStateTest, UnreadableFileIsNeverReplaced) {
  tree.MakeFolder("zwilling.ini");
  MainWindowOptions main;
  EXPECT_TRUE(SaveFormControls(main, File(), kMainWindowForm, comma));
  EXPECT_TRUE(SaveFormPosition(File(), kMainWindowForm, {1, 2, 3, 4}));
  tree.Write("zwilling.bak", "[Anwendungsfenster]\nSektionVorhanden=1\n");
  EXPECT_FALSE(RestoreFormControls(main, File(), kMainWindowForm, comma));
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"zwilling.bak", "zwilling.ini/"}));
}

TEST_F(FormStateTest, PasswordIsNeverWrittenButStillReadFromAnOldFile) {
  tree.Write("zwilling.ini",
             "[Check]\r\nWroteSuccesful=1\r\n\r\n[Netzwerklaufwerksform]\r\nSektionVorhanden=1\r\n"
             "buchstabe=Y\r\nPasswort=geheim\r\nbenutzername=anna\r\n");
  NetworkOptions network;
  ASSERT_TRUE(RestoreFormControls(network, File(), kNetworkDialogForm, comma));
  EXPECT_EQ(network.Buchstabe, "Y");
  EXPECT_EQ(network.Benutzername, "anna");
  EXPECT_EQ(network.Netzwerklaufwerk, "\\\\Server\\Verzeichnis");
  EXPECT_EQ(network.Passwort, "geheim");

  network.Passwort = "neu";
  ASSERT_FALSE(SaveFormControls(network, File(), kNetworkDialogForm, comma));
  const std::string text = tree.Read("zwilling.ini");
  EXPECT_EQ(text.find("geheim"), std::string::npos);
  EXPECT_EQ(text.find("neu"), std::string::npos);
  EXPECT_EQ(text.find("asswort"), std::string::npos);
}

TEST_F(FormStateTest, PositionIsClampedToTheScreen) {
  struct Case {
    WindowGeometry stored;
    WindowGeometry expected;
  };
  const ScreenSize screen{1920, 1080};
  const Case cases[] = {
      {{100, 50, 800, 600}, {100, 50, 800, 600}},
      {{0, 0, 5000, 5000}, {0, 0, 1888, 1048}},
      {{-200, -10, 10, 10}, {0, 0, 32, 32}},
      {{4000, 3000, 800, 600}, {1888, 1048, 800, 600}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(SaveFormPosition(File(), kResultWindowForm, c.stored));
    EXPECT_EQ(RestoreFormPosition(File(), kResultWindowForm, {1, 2, 3, 4}, screen), c.expected);
  }
  // Missing keys take the window's current values, still clamped.
  EXPECT_EQ(RestoreFormPosition(File(), "Other", {-5, 7, 100, 20}, screen),
            (WindowGeometry{0, 7, 100, 32}));
  // Reading positions never touches the integrity marker or a backup copy.
  EXPECT_FALSE(IniFile::Load(File()).HasSection(kCheckSection));
  EXPECT_FALSE(tree.Exists("zwilling.bak"));
}

}  // namespace
}  // namespace zw
