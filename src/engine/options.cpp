#include "engine/options.h"

namespace zw {

namespace {

using M = MainWindowOptions;
using S = SettingsOptions;
using K = OptionKind;

constexpr OptionKey<M> kMainKeys[] = {
    {"filter", K::Text, &M::Filter},
    {"Dateedit", K::DateTime, &M::Dateedit},
    {"deletecheck", K::Boolean, &M::Deletecheck},
    {"negatecheck", K::Boolean, &M::Negatecheck},
    {"archivbit", K::Boolean, &M::Archivbit},
    {"optionen", K::RadioIndex, &M::Optionen},
    {"auswahl", K::RadioIndex, &M::Auswahl},
    {"Datei1", K::MenuTick, &M::Datei1},
    {"NeueScripdatei1", K::MenuTick, &M::Neuescripdatei1},
    {"scripdateispeichern1", K::MenuTick, &M::Scripdateispeichern1},
    {"Srciptdateiffnen1", K::MenuTick, &M::Srciptdateiffnen1},
    {"Verknpfungen1", K::MenuTick, &M::Verknpfungen1},
    {"Beenden1", K::MenuTick, &M::Beenden1},
    {"Bearbeiten1", K::MenuTick, &M::Bearbeiten1},
    {"estohneKopieren1", K::MenuTick, &M::Estohnekopieren1},
    {"Kopieren1", K::MenuTick, &M::Kopieren1},
    {"Kopierenabbrechen1", K::MenuTick, &M::Kopierenabbrechen1},
    {"Jobanhngen1", K::MenuTick, &M::Jobanhngen1},
    {"Scripdateiausfhren1", K::MenuTick, &M::Scripdateiausfhren1},
    {"Einstellungen1", K::MenuTick, &M::Einstellungen1},
    {"einstellungenmnu", K::MenuTick, &M::Einstellungenmnu},
    {"Netzerklaufwerk1", K::MenuTick, &M::Netzerklaufwerk1},
    {"fenstertauschen", K::MenuTick, &M::Fenstertauschen},
    {"Logfileerstellen1", K::MenuTick, &M::Logfileerstellen1},
    {"shortformat", K::MenuTick, &M::Shortformat},
    {"Logzurcksetzen1", K::MenuTick, &M::Logzurcksetzen1},
    {"Logspeichern1", K::MenuTick, &M::Logspeichern1},
    {"KeinErgebnisfenster1", K::MenuTick, &M::Keinergebnisfenster1},
    {"shutdownmnu", K::MenuTick, &M::Shutdownmnu},
    {"Profile1", K::MenuTick, &M::Profile1},
    {"BackupErsterstellung1", K::MenuTick, &M::BackupErsterstellung1},
    {"BackupAktualisieren1", K::MenuTick, &M::BackupAktualisieren1},
    {"FullSync1", K::MenuTick, &M::FullSync1},
    {"NeueDateienanfgen1", K::MenuTick, &M::NeueDateienanfgen1},
    {"KopiedesQuellverzeichnisses1", K::MenuTick, &M::KopiedesQuellverzeichnisses1},
    {"Skript1", K::MenuTick, &M::Skript1},
    {"Editoraufrufen1", K::MenuTick, &M::Editoraufrufen1},
    {"SkriptausEinstellungen1", K::MenuTick, &M::SkriptausEinstellungen1},
    {"Hilfe1", K::MenuTick, &M::Hilfe1},
    {"Hilfe2", K::MenuTick, &M::Hilfe2},
    {"Info1", K::MenuTick, &M::Info1},
    {"NeueVersionholen1", K::MenuTick, &M::Neueversionholen1},
};

constexpr OptionKey<S> kSettingsKeys[] = {
    {"archvbit", K::Boolean, &S::Archvbit},
    {"shortformat", K::Boolean, &S::Shortformat},
    {"delquelle", K::Boolean, &S::Delquelle},
    {"delziel", K::Boolean, &S::Delziel},
    {"maxminutes", K::Number, &S::Maxminutes},
    {"readonly", K::Boolean, &S::ReadOnly},
    {"system", K::Boolean, &S::System},
    {"hidden", K::Boolean, &S::Hidden},
    {"overwritero", K::Boolean, &S::Overwritero},
    {"createdatefolder", K::Boolean, &S::Createdatefolder},
    {"uebergeordneterorder", K::Boolean, &S::Uebergeordneterorder},
    {"anzahlbackups", K::Number, &S::Anzahlbackups},
    {"laufendenummer", K::Number, &S::Laufendenummer},
    {"bigdelete", K::Boolean, &S::Bigdelete, KeyPresence::UnlessDefault},
    {"versionen", K::Boolean, &S::Versionen, KeyPresence::UnlessDefault},
    {"versionentage", K::Number, &S::Versionentage, KeyPresence::UnlessDefault},
};

}  // namespace

std::span<const OptionKey<MainWindowOptions>> MainWindowKeys() { return kMainKeys; }
std::span<const OptionKey<SettingsOptions>> SettingsKeys() { return kSettingsKeys; }

}  // namespace zw
