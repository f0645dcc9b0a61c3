#pragma once
// The dialog "Verknüpfungen anlegen": a desktop icon and the "Haselwerk" folder of
// the program menu for the running program. Not modal; a new dialog for every use,
// which frees itself when closed. A status line under the buttons says what the
// last button made.
#include <QDialog>

#include "persistence/desktop_integration.h"

class QLabel;
class QPushButton;

namespace zw::ui {

class Tverknuepfungsform : public QDialog {
  Q_OBJECT
 public:
  explicit Tverknuepfungsform(QWidget* parent = nullptr);

  void Desktopbutclick();
  void Programmmenuclick();
  void Closebutclick();

  QPushButton* Desktopbut = nullptr;
  QPushButton* Programmmenu = nullptr;
  QPushButton* Closebut = nullptr;
  QLabel* Statuszeile = nullptr;

 private:
  // Shows the error of a failed action and closes the dialog.
  void Failed();
};

// The user's desktop places as they are now (environment and desktop folder).
DesktopPlaces CurrentDesktopPlaces();
// The running program file's full path.
std::string ProgramFilePath();
// The file association written at every start; failures are ignored, the start
// goes on.
void RegisterProgramFileAssociation();

// The main window's command "&Verknüpfungen": opens a new dialog.
void Verknpfungen1Click(QWidget* owner);

}  // namespace zw::ui
