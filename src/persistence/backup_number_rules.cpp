#include "persistence/backup_number_rules.h"

namespace zw {

void Anzahlbackupschange(SettingsOptions& settings) {
  if (settings.Anzahlbackups == 0) settings.LaufendenummerEnabled = false;
  if (settings.Anzahlbackups < settings.Laufendenummer)
    settings.Laufendenummer = settings.Anzahlbackups;
}

void Laufendenummerexit(SettingsOptions& settings) {
  if (settings.Anzahlbackups < settings.Laufendenummer)
    settings.Laufendenummer = settings.Anzahlbackups;
  if (settings.Laufendenummer <= 0) settings.Laufendenummer = 1;
}

}  // namespace zw
