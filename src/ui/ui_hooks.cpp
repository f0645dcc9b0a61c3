#include "ui/ui_hooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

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
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.filter.isEmpty()) dialog.setNameFilter(request.filter);
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.initialPath.isEmpty()) dialog.selectFile(request.initialPath);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

UiHooks Defaults() {
  return UiHooks{DefaultMessage, DefaultFileDialog, [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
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
