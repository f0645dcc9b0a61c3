#include "ui/profiles.h"

#include "persistence/backup_number_rules.h"

namespace zw::ui {

namespace {

// One column of the profile table; a negative backup field means "not touched".
struct ProfileValues {
  bool delquelle, delziel;
  int anzahlbackups, laufendenummer;
  int optionen, auswahl;
  bool archivbit;
};

constexpr ProfileValues kProfiles[] = {
    /* BackupErsterstellung */ {false, false, 0, 0, 4, 0, false},
    /* BackupAktualisieren */ {false, false, 0, 0, 5, 0, true},
    /* FullSync */ {true, true, -1, -1, 5, 0, true},
    /* NeueDateienanfgen */ {false, false, 0, 0, 4, 2, true},
    /* KopiedesQuellverzeichnisses */ {false, true, 0, 0, 5, 0, true},
};

}  // namespace

void ApplyProfile(Profile profile, SettingsOptions& s, MainWindowOptions& m) {
  const ProfileValues& v = kProfiles[static_cast<int>(profile)];
  s.Maxminutes = 1;
  s.Archvbit = true;
  s.Delquelle = v.delquelle;
  s.Delziel = v.delziel;
  s.Bigdelete = true;
  s.Versionen = false;
  s.Versionentage = 30;
  s.Hidden = true;
  s.ReadOnly = true;
  s.System = true;
  s.Overwritero = true;
  s.Createdatefolder = false;
  s.Uebergeordneterorder = true;
  if (v.anzahlbackups >= 0) s.Anzahlbackups = v.anzahlbackups;
  if (v.laufendenummer >= 0) s.Laufendenummer = v.laufendenummer;
  m.Filter = "*.*";
  m.Optionen = v.optionen;
  m.Auswahl = v.auswahl;
  m.Archivbit = v.archivbit;
  m.Deletecheck = false;
  m.Negatecheck = false;
}

void Dailybackupclick(SettingsOptions& s, MainWindowOptions& m) {
  s.Maxminutes = 1;
  s.Archvbit = true;
  s.Delquelle = false;
  s.Delziel = false;
  s.Hidden = false;
  s.ReadOnly = false;
  s.System = false;
  s.Overwritero = true;
  s.Uebergeordneterorder = true;
  s.Createdatefolder = true;
  m.Filter = "*.*";
  m.Optionen = 5;
  m.Auswahl = 0;
  m.Archivbit = true;
}

void ZyklischbutClick(SettingsOptions& s, MainWindowOptions& m) {
  if (s.Anzahlbackups < 2) s.Anzahlbackups = 2;
  zw::Anzahlbackupschange(s);
  s.Delquelle = false;
  s.Delziel = false;
  s.Uebergeordneterorder = false;
  s.Createdatefolder = false;
  m.Filter = "*.*";
  m.Optionen = 4;
  m.Auswahl = 0;
  m.Archivbit = true;
  m.Deletecheck = false;
  m.Negatecheck = false;
}

}  // namespace zw::ui
