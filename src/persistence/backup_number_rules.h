#pragma once
// The settings dialog's rules that keep the backup number within the backup count.
#include "engine/options.h"

namespace zw {

// Anzahlbackupschange: a count of 0 disables the number field for good; a number
// above the count is lowered to it.
void Anzahlbackupschange(SettingsOptions& settings);
// Laufendenummerexit: a number above the count is lowered to it, then raised to at
// least 1.
void Laufendenummerexit(SettingsOptions& settings);

}  // namespace zw
