#pragma once
// The few places where the windows hand control to the user or the desktop: modal
// message boxes, file dialogs and opening a file or URL with the desktop's default
// program. Each is a replaceable function so that tests can answer a modal box or a
// dialog without a person and never start a program on the machine.
#include <QString>
#include <QUrl>
#include <functional>

#include "common/platform/services/volumes.h"

class QWidget;

namespace zw::ui {

enum class MessageKind { Error, Information, Question };

struct FileDialogRequest {
  bool save = true;          // save dialog, otherwise open dialog
  QString initialPath;       // proposed file name (with folder)
  QString filter;            // "Einstellungen (*.zwjob)", empty for none
  QString defaultSuffix;     // appended to a name typed without extension
  bool mayNotExist = false;  // an open dialog that accepts the name of a new file
};

struct UiHooks {
  // Shows a modal box; for Question the result is true for Yes.
  std::function<bool(QWidget* parent, MessageKind kind, const QString& text)> message;
  // Shows a file dialog; an empty result means the user cancelled.
  std::function<QString(QWidget* parent, const FileDialogRequest& request)> fileDialog;
  // Opens a file or URL with the desktop's default program; false when no program
  // could be started for it. The default reports a local file that the opener could
  // not find a program for in an error box when it has given up.
  std::function<bool(const QUrl& url)> openUrl;
  // The program the default openUrl starts for local files (found on PATH).
  QString localOpener = QStringLiteral("xdg-open");
  // Registers the program as the opener of its job scripts (at every start); it
  // writes into the user's desktop folders.
  std::function<void()> registerFileAssociation;
  // Asks for a line of text (a new folder's name); empty when the user cancels.
  std::function<QString(QWidget* parent, const QString& title, const QString& label)> askText;
  // Where the folder trees look for the home folder and the mounted volumes.
  std::function<platform::VolumeSources()> volumeSources;
};

// The hooks in use; the defaults show Qt's dialogs and use QDesktopServices.
UiHooks& Hooks();
// Puts the defaults back.
void ResetHooks();

// Shorthands through the hooks.
void ShowMessage(QWidget* parent, MessageKind kind, const QString& text);
bool AskYesNo(QWidget* parent, const QString& text);

}  // namespace zw::ui
