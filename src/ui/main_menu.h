#pragma once
// The main window's menu: one table row per item (design name, caption with its
// accelerator, shortcut, the option-model tick it shows, and what choosing it does),
// and the building of the menu bar from that table.
#include <QString>
#include <map>

#include "engine/options.h"

class QAction;
class QMenuBar;

namespace zw::ui {

class Tanwendungsfenster;

// How a menu item behaves: a command, a tick the user toggles, a command that is
// not available in this version (shown disabled), or a command kept but not shown
// (an action of the menu outside its list).
enum class ItemKind { Command, Toggle, Unavailable, Hidden };

using MenuHandler = void (Tanwendungsfenster::*)();

struct MenuItem {
  const char* name;               // design name
  const char* caption;            // with its accelerator
  const char* shortcut;           // portable text, "" for none
  bool MainWindowOptions::*tick;  // nullptr: an item without a stored tick
  ItemKind kind;
  MenuHandler handler;  // a command's handler; nullptr for a tick or nothing to do
};

using MenuActions = std::map<QString, QAction*>;

// Builds the menus into bar and connects each item to window; the actions by
// design name.
MenuActions BuildMainMenu(QMenuBar* bar, Tanwendungsfenster& window);
// Shows the model's menu ticks on the actions.
void ShowMenuTicks(const MenuActions& actions, const MainWindowOptions& model);

}  // namespace zw::ui
