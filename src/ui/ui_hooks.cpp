#include "ui/ui_hooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include "ui/shortcuts_dialog.h"

namespace zw::ui {

namespace {

bool DefaultMessage(QWidget* parent, MessageKind kind, const QString& text) {
  const QString title = QApplication::applicationName();
  switch (kind) {
    case MessageKind::Error:
      QMessageBox::critical(parent, title, text);
      return true;
    case MessageKind::Information:
      QMessageBox::information(parent, title, text);
      return true;
    case MessageKind::Question:
      return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
             QMessageBox::Yes;
  }
  return false;
}

QString DefaultFileDialog(QWidget* parent, const FileDialogRequest& request) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save || request.mayNotExist ? QFileDialog::AnyFile
                                                         : QFileDialog::ExistingFile);
  if (!request.filter.isEmpty()) dialog.setNameFilter(request.filter);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.initialPath.isEmpty()) dialog.selectFile(request.initialPath);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

// A local file (the help page, a saved log) goes to the desktop's opener, whose
// answer is awaited: it exits with a failure when it finds no program for the file
// (no browser installed), which Qt's own opening does not report.
bool DefaultOpenUrl(const QUrl& url) {
  if (!url.isLocalFile()) return QDesktopServices::openUrl(url);
  const QString program = QStandardPaths::findExecutable(Hooks().localOpener);
  if (program.isEmpty()) return false;
  // Not owned by anything: a browser that the opener became must outlive the program.
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  const QString file = url.toLocalFile();
  QObject::connect(
      process, &QProcess::finished, qApp, [process, file](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0) return;
        ShowMessage(nullptr, MessageKind::Error,
                    QStringLiteral(
                        "Die Datei %1 konnte nicht geöffnet werden: kein Programm dafür gefunden.")
                        .arg(file));
      });
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  return true;
}

QString DefaultAskText(QWidget* parent, const QString& title, const QString& label) {
  return QInputDialog::getText(parent, title, label).trimmed();
}

UiHooks Defaults() {
  return UiHooks{DefaultMessage,
                 DefaultFileDialog,
                 DefaultOpenUrl,
                 QStringLiteral("xdg-open"),
                 RegisterProgramFileAssociation,
                 DefaultAskText,
                 platform::VolumeSources::System};
}

}  // namespace

UiHooks& Hooks() {
  static UiHooks hooks = Defaults();
  return hooks;
}

void ResetHooks() { Hooks() = Defaults(); }

void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) {
  Hooks().message(parent, kind, text);
}

bool AskYesNo(QWidget* parent, const QString& text) {
  return Hooks().message(parent, MessageKind::Question, text);
}

}  // namespace zw::ui
