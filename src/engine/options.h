#pragma once
// The option model: the persisted state of the main window and of the settings
// dialog as typed values with the design defaults. The widgets are views of it; the
// engine captures some values at run start and reads others live at their use.
// Each window has one table of its persisted keys, in design order, with their kind;
// saving and loading controls walk that table.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/date_time.h"

namespace zw {

// How a control is stored (the INI encodings of the persistence layer).
enum class OptionKind : std::uint8_t {
  Text,        // single-line edit: text unchanged
  Number,      // numeric edit: shortest general number, locale decimal separator
  Boolean,     // check box: "1" / "0"
  RadioIndex,  // radio group: selected index as integer, -1 for none
  DateTime,    // date picker: date-time as number
  MenuTick,    // menu item check mark: boolean
};

// The time of day the date picker holds in the window design (22:49:45).
inline constexpr DateTime kDesignPickerTime = (22 * 3600 + 49 * 60 + 45) / 86400.0;

struct MainWindowOptions {
  // Option controls.
  std::string Filter = "*.*";
  DateTime Dateedit = kDesignPickerTime;
  bool Deletecheck = false;
  bool Negatecheck = false;
  bool Archivbit = true;
  int Optionen = 4;  // source rule, -1 none
  int Auswahl = 0;   // destination rule, -1 none

  // Menu item check marks, in menu order (submenu titles and hidden items included).
  bool Datei1 = false, Neuescripdatei1 = false, Scripdateispeichern1 = false,
       Srciptdateiffnen1 = false, Verknpfungen1 = false, Beenden1 = false;
  bool Bearbeiten1 = false, Estohnekopieren1 = false, Kopieren1 = false, Kopierenabbrechen1 = false,
       Jobanhngen1 = false, Scripdateiausfhren1 = false;
  bool Einstellungen1 = false, Einstellungenmnu = false, Netzerklaufwerk1 = false,
       Fenstertauschen = false;
  bool Logfileerstellen1 = true;  // "Logfile &erstellen"
  bool Shortformat = true;        // "Logfile in Kurzform"
  bool Logzurcksetzen1 = false, Logspeichern1 = false;
  bool Keinergebnisfenster1 = false;  // "Kein Ergebnisfenster"
  bool Shutdownmnu = false;           // "Nach Kopieren Computer herunterfahren"
  bool Profile1 = false, BackupErsterstellung1 = false, BackupAktualisieren1 = false,
       FullSync1 = false, NeueDateienanfgen1 = false, KopiedesQuellverzeichnisses1 = false;
  bool Skript1 = false, Editoraufrufen1 = false, SkriptausEinstellungen1 = false;
  bool Hilfe1 = false, Hilfe2 = false, Info1 = false, Neueversionholen1 = false;
};

struct SettingsOptions {
  bool Archvbit = true;              // "Archivbit zurücksetzen"
  bool Shortformat = true;           // "Nur kopierte Dateien anzeigen"
  bool Delquelle = false;            // delete source files without counterpart
  bool Delziel = false;              // delete destination files without counterpart
  double Maxminutes = 0;             // tolerance of "Ungleich", minutes
  bool ReadOnly = true;              // "Nur Lesen"
  bool System = false;               // "System"
  bool Hidden = false;               // "Versteckt"
  bool Overwritero = true;           // "Überschreibe R/O Dateien"
  bool Createdatefolder = false;     // "Ordner mit Datum erstellen"
  bool Uebergeordneterorder = true;  // "Übergeordneten Ordner erstellen"
  int Anzahlbackups = 0;             // "Anzahl:" whole number
  int Laufendenummer = 0;            // "Nummer:" whole number
  bool Bigdelete = true;             // "Große Löschvorgänge bestätigen"
  bool Versionen = false;            // "Ersetzte und gelöschte Dateien aufbewahren"
  int Versionentage = 30;            // "Tage" the kept versions stay; 0 keeps them
  // Not persisted: the number field is disabled by the backup-count rule.
  bool LaufendenummerEnabled = true;
};

template <typename Model>
using OptionField =
    std::variant<std::string Model::*, double Model::*, bool Model::*, int Model::*>;

// Whether a key is always stored. An option newer than the file format is stored
// only when it differs from its default, and a section without it reads as the
// default (not as the earlier job's value): files without it, older ones among them,
// mean the default, and files with the default stay as they were.
enum class KeyPresence : std::uint8_t {
  Always,         // stored always; a section without it leaves the field as it is
  UnlessDefault,  // stored only when not the default; absent reads as the default
};

template <typename Model>
struct OptionKey {
  std::string_view key;  // as stored, compared without regard to case
  OptionKind kind;
  OptionField<Model> field;
  KeyPresence presence = KeyPresence::Always;
};

// Persisted keys of the main window ("Optionen"+N, "Anwendungsfenster"), design order.
std::span<const OptionKey<MainWindowOptions>> MainWindowKeys();
// Persisted keys of the settings dialog ("Einstellungen"+N, "Einstellungsformular").
std::span<const OptionKey<SettingsOptions>> SettingsKeys();

}  // namespace zw
