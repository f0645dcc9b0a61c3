#include "ui/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <initializer_list>

#include "ui/main_window.h"

namespace zw::ui {

namespace {

struct Menu {
  const char* name;
  const char* caption;
  bool visible;
  std::initializer_list<MenuItem> items;
};

using M = MainWindowOptions;
using K = ItemKind;
using W = Tanwendungsfenster;

const Menu kMenus[] = {
    {"Datei1",
     "&Datei",
     true,
     {{"Neuescripdatei1", "&Neue Scripdatei", "Ctrl+N", &M::Neuescripdatei1, K::Command,
       &W::Neuescripdatei1Click},
      {"Scripdateispeichern1", "&Scripdatei speichern", "Ctrl+S", &M::Scripdateispeichern1,
       K::Command, &W::Scripdateispeichern1Click},
      {"Srciptdateiffnen1", "Srciptdatei ö&ffnen", "Ctrl+O", &M::Srciptdateiffnen1, K::Command,
       &W::Srciptdateiffnen1Click},
      {"Verknpfungen1", "&Verknüpfungen", "", &M::Verknpfungen1, K::Command,
       &W::Verknpfungen1Click},
      {"Beenden1", "&Beenden", "Alt+F4", &M::Beenden1, K::Command, &W::Beenden1Click}}},
    {"Bearbeiten1",
     "&Bearbeiten",
     true,
     {{"Estohnekopieren1", "&Test ohne Kopieren", "Ctrl+T", &M::Estohnekopieren1, K::Command,
       &W::Testbutclick},
      {"Kopieren1", "&Kopieren", "Ctrl+K", &M::Kopieren1, K::Command, &W::Kopierenbutclick},
      {"Kopierenabbrechen1", "Kopieren &abbrechen", "Ctrl+C", &M::Kopierenabbrechen1, K::Command,
       &W::Abbrechenbutclick},
      {"Jobanhngen1", "&Job anhängen", "Ctrl+A", &M::Jobanhngen1, K::Command, &W::Jobanhngen1Click},
      {"Scripdateiausfhren1", "&Scripdatei ausführen", "Ctrl+R", &M::Scripdateiausfhren1,
       K::Command, &W::Scripdateiausfhren1Click},
      {"Ergebnisfenster1", "E&rgebnisfenster anzeigen", "", nullptr, K::Command,
       &W::Ergebnisfenster1Click},
      {"AlteFassungen1", "Alte &Fassungen…", "", nullptr, K::Command, &W::AlteFassungen1Click}}},
    {"Einstellungen1",
     "&Einstellungen",
     true,
     {{"Einstellungenmnu", "Globale Einstellungen...", "Ctrl+E", &M::Einstellungenmnu, K::Command,
       &W::Einstellungenmnuclick},
      // The desktop session opens the network dialog.
      {"Netzerklaufwerk1", "Netzerklaufwerk....", "", &M::Netzerklaufwerk1, K::Command, nullptr},
      {"Fenstertauschen", "Quell- und Zielpfade ver&tauschen", "", &M::Fenstertauschen, K::Command,
       &W::Fenstertauschenclick},
      {"Logfileerstellen1", "Logfile &erstellen", "", &M::Logfileerstellen1, K::Toggle, nullptr},
      {"Shortformat", "Logfile in Kurzform", "", &M::Shortformat, K::Toggle, nullptr},
      {"Logzurcksetzen1", "&Log zurücksetzen", "", &M::Logzurcksetzen1, K::Command,
       &W::Logzurcksetzen1Click},
      {"Logspeichern1", "Log &speichern...", "", &M::Logspeichern1, K::Command,
       &W::Logspeichern1Click},
      {"Keinergebnisfenster1", "Kein Ergebnisfenster", "", &M::Keinergebnisfenster1, K::Toggle,
       nullptr},
      {"Shutdownmnu", "Nach Kopieren Computer herunterfahren", "", &M::Shutdownmnu, K::Toggle,
       nullptr}}},
    {"Profile1",
     "Profile",
     true,
     {{"BackupErsterstellung1", "&Backup Ersterstellung", "", &M::BackupErsterstellung1, K::Command,
       &W::BackupErsterstellung1Click},
      {"BackupAktualisieren1", "Backup Aktualisieren", "", &M::BackupAktualisieren1, K::Command,
       &W::BackupAktualisieren1Click},
      {"FullSync1", "&Full Sync", "", &M::FullSync1, K::Command, &W::FullSync1Click},
      {"NeueDateienanfgen1", "Neue Dateien anfügen", "", &M::NeueDateienanfgen1, K::Command,
       &W::NeueDateienanfgen1Click},
      {"KopiedesQuellverzeichnisses1", "Kopie des Quellverzeichnisses", "",
       &M::KopiedesQuellverzeichnisses1, K::Command, &W::KopiedesQuellverzeichnisses1Click}}},
    // Shown for "Zeitplan..."; its two older items, which do nothing the user could
    // see, stay hidden.
    {"Skript1",
     "&Skript",
     true,
     {{"Editoraufrufen1", "&Editor aufrufen", "", &M::Editoraufrufen1, K::Hidden,
       &W::Editoraufrufen1Click},
      // "Skript aus Einstellungen" does nothing.
      {"SkriptausEinstellungen1", "Skript aus Einstellungen", "", &M::SkriptausEinstellungen1,
       K::Hidden, nullptr},
      {"Zeitplan1", "&Zeitplan…", "", nullptr, K::Command, &W::Zeitplan1Click}}},
    {"Hilfe1",
     "&Hilfe",
     true,
     {{"Hilfe2", "&Hilfe", "F1", &M::Hilfe2, K::Command, &W::Helpbutclick},
      {"Info1", "&Info", "F2", &M::Info1, K::Command, &W::Info1Click},
      {"Neueversionholen1", "Neue &Version holen", "", &M::Neueversionholen1, K::Command,
       &W::Neueversionholen1Click}}},
};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

MenuActions BuildMainMenu(QMenuBar* bar, Tanwendungsfenster& window) {
  MenuActions actions;
  for (const Menu& menu : kMenus) {
    QMenu* m = bar->addMenu(Text(menu.caption));
    m->setObjectName(Text(menu.name));
    m->menuAction()->setObjectName(Text(menu.name));
    m->menuAction()->setVisible(menu.visible);
    for (const MenuItem& item : menu.items) {
      // A hidden command is an action of the menu that the menu does not show.
      QAction* action = item.kind == ItemKind::Hidden ? new QAction(Text(item.caption), m)
                                                      : m->addAction(Text(item.caption));
      action->setObjectName(Text(item.name));
      if (*item.shortcut) action->setShortcut(QKeySequence(Text(item.shortcut)));
      action->setEnabled(item.kind != ItemKind::Unavailable);
      actions[Text(item.name)] = action;
      if (item.kind == ItemKind::Toggle) {
        action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, &window,
                         [&window, tick = item.tick] { window.ToggleTick(tick); });
      } else if (item.handler) {
        QObject::connect(action, &QAction::triggered, &window, [&window, handler = item.handler] {
          (window.*handler)();
          window.LoadFromModel();  // a command item's own tick is only ever shown, never toggled
        });
      }
    }
  }
  return actions;
}

void ShowMenuTicks(const MenuActions& actions, const MainWindowOptions& model) {
  for (const Menu& menu : kMenus) {
    for (const MenuItem& item : menu.items) {
      const auto it = actions.find(Text(item.name));
      if (it == actions.end() || item.tick == nullptr) continue;
      QAction* action = it->second;
      const bool ticked = model.*item.tick;
      // A command item shows a tick only when a stored state gives it one.
      if (item.kind != ItemKind::Toggle) action->setCheckable(ticked);
      action->setChecked(ticked);
    }
  }
}

}  // namespace zw::ui
