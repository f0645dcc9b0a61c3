#pragma once
// The preset option sets: the five profiles of the "Profile" menu and the two
// preset buttons of the settings dialog. They work on the option models only; the
// windows follow the models.
#include "engine/options.h"

namespace zw::ui {

enum class Profile {
  BackupErsterstellung,
  BackupAktualisieren,
  FullSync,
  NeueDateienanfgen,
  KopiedesQuellverzeichnisses,
};

void ApplyProfile(Profile profile, SettingsOptions& settings, MainWindowOptions& main);

// "Tägl. Backup" and "Zyklisch" of the settings dialog.
void Dailybackupclick(SettingsOptions& settings, MainWindowOptions& main);
void ZyklischbutClick(SettingsOptions& settings, MainWindowOptions& main);

}  // namespace zw::ui
