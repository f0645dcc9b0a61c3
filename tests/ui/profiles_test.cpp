#include "ui/profiles.h"

#include <gtest/gtest.h>

namespace zw::ui {
namespace {

// Values no profile or preset sets, so that "not touched" shows.
void Scatter(SettingsOptions& s, MainWindowOptions& m) {
  s = SettingsOptions{};
  s.Maxminutes = 7.5;
  s.Archvbit = false;
  s.Shortformat = false;
  s.Delquelle = s.Delziel = true;
  s.Bigdelete = false;
  s.Versionen = true;
  s.Versionentage = 3;
  s.ReadOnly = s.System = s.Hidden = true;
  s.Overwritero = false;
  s.Createdatefolder = true;
  s.Uebergeordneterorder = false;
  s.Anzahlbackups = 3;
  s.Laufendenummer = 2;
  m = MainWindowOptions{};
  m.Filter = "*.jpg";
  m.Dateedit = 45000.25;
  m.Deletecheck = m.Negatecheck = true;
  m.Archivbit = false;
  m.Optionen = 7;
  m.Auswahl = 1;
  m.Shutdownmnu = true;
}

TEST(Profiles, SetTheirColumnAndLeaveEverythingElse) {
  struct Case {
    Profile profile;
    bool delquelle, delziel;
    int anzahl, nummer;  // 3 and 2 mean untouched
    int optionen, auswahl;
    bool archivbit;
  } const cases[] = {
      {Profile::BackupErsterstellung, false, false, 0, 0, 4, 0, false},
      {Profile::BackupAktualisieren, false, false, 0, 0, 5, 0, true},
      {Profile::FullSync, true, true, 3, 2, 5, 0, true},
      {Profile::NeueDateienanfgen, false, false, 0, 0, 4, 2, true},
      {Profile::KopiedesQuellverzeichnisses, false, true, 0, 0, 5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.profile));
    SettingsOptions s;
    MainWindowOptions m;
    Scatter(s, m);
    ApplyProfile(c.profile, s, m);
    EXPECT_EQ(s.Maxminutes, 1);
    EXPECT_TRUE(s.Archvbit);
    EXPECT_EQ(s.Delquelle, c.delquelle);
    EXPECT_EQ(s.Delziel, c.delziel);
    EXPECT_TRUE(s.Bigdelete) << "every profile confirms large deletions";
    EXPECT_FALSE(s.Versionen) << "no profile keeps versions";
    EXPECT_EQ(s.Versionentage, 30);
    EXPECT_TRUE(s.Hidden && s.ReadOnly && s.System && s.Overwritero);
    EXPECT_FALSE(s.Createdatefolder);
    EXPECT_TRUE(s.Uebergeordneterorder);
    EXPECT_EQ(s.Anzahlbackups, c.anzahl);
    EXPECT_EQ(s.Laufendenummer, c.nummer);
    EXPECT_EQ(m.Filter, "*.*");
    EXPECT_EQ(m.Optionen, c.optionen);
    EXPECT_EQ(m.Auswahl, c.auswahl);
    EXPECT_EQ(m.Archivbit, c.archivbit);
    EXPECT_FALSE(m.Deletecheck);
    EXPECT_FALSE(m.Negatecheck);
    // Not touched by any profile.
    EXPECT_FALSE(s.Shortformat);
    EXPECT_EQ(m.Dateedit, 45000.25);
    EXPECT_TRUE(m.Shutdownmnu);
  }
}

TEST(Presets, DailyBackupKeepsTheMainWindowsDeleteAndNegateBoxes) {
  SettingsOptions s;
  MainWindowOptions m;
  Scatter(s, m);
  Dailybackupclick(s, m);
  EXPECT_EQ(s.Maxminutes, 1);
  EXPECT_TRUE(s.Archvbit && s.Overwritero && s.Uebergeordneterorder && s.Createdatefolder);
  EXPECT_FALSE(s.Delquelle || s.Delziel || s.Hidden || s.ReadOnly || s.System);
  EXPECT_EQ(s.Anzahlbackups, 3);
  EXPECT_EQ(m.Filter, "*.*");
  EXPECT_EQ(m.Optionen, 5);
  EXPECT_EQ(m.Auswahl, 0);
  EXPECT_TRUE(m.Archivbit);
  EXPECT_TRUE(m.Deletecheck && m.Negatecheck);
}

TEST(Presets, CyclicRaisesTheCountToTwoThenKeepsTheNumberWithinIt) {
  struct Case {
    int count, number;
    int expectedCount, expectedNumber;
  } const cases[] = {{1, 0, 2, 0}, {0, 0, 2, 0}, {5, 7, 5, 5}, {4, 3, 4, 3}};
  for (const Case& c : cases) {
    SettingsOptions s;
    MainWindowOptions m;
    Scatter(s, m);
    s.Anzahlbackups = c.count;
    s.Laufendenummer = c.number;
    ZyklischbutClick(s, m);
    EXPECT_EQ(s.Anzahlbackups, c.expectedCount) << c.count;
    EXPECT_EQ(s.Laufendenummer, c.expectedNumber) << c.count;
    EXPECT_TRUE(s.LaufendenummerEnabled) << "the count is never 0 when the rule runs";
    EXPECT_FALSE(s.Delquelle || s.Delziel || s.Uebergeordneterorder || s.Createdatefolder);
    EXPECT_EQ(s.Maxminutes, 7.5);
    EXPECT_EQ(m.Optionen, 4);
    EXPECT_EQ(m.Auswahl, 0);
    EXPECT_TRUE(m.Archivbit);
    EXPECT_FALSE(m.Deletecheck || m.Negatecheck);
  }
}

}  // namespace
}  // namespace zw::ui
