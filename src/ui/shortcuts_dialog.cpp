#include "ui/shortcuts_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardPaths>

#include "common/platform/desktop_tools.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

Tverknuepfungsform::Tverknuepfungsform(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("verknuepfungsform"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Verknüpfungen anlegen"));
  Desktopbut = new QPushButton(QStringLiteral("Desktop Icon"), this);
  Desktopbut->setToolTip(QStringLiteral("Legt ein Programmsymbol auf dem Desktop an"));
  Programmmenu = new QPushButton(QStringLiteral("Programm Menü"), this);
  Programmmenu->setToolTip(
      QStringLiteral("Legt den Ordner Haselwerk mit Zwilling im Programmmenü an"));
  Closebut = new QPushButton(QStringLiteral("OK"), this);
  Closebut->setDefault(true);
  auto* layout = new QHBoxLayout(this);
  for (QPushButton* b : {Desktopbut, Programmmenu, Closebut}) layout->addWidget(b);
  connect(Desktopbut, &QPushButton::clicked, this, &Tverknuepfungsform::Desktopbutclick);
  connect(Programmmenu, &QPushButton::clicked, this, &Tverknuepfungsform::Programmmenuclick);
  connect(Closebut, &QPushButton::clicked, this, &Tverknuepfungsform::Closebutclick);
}

void Tverknuepfungsform::Desktopbutclick() {
  if (CreateDesktopLink(CurrentDesktopPlaces(), ProgramFilePath(), platform::SystemDesktopTools()))
    Failed();
}

void Tverknuepfungsform::Programmmenuclick() {
  if (CreateProgramMenuLink(CurrentDesktopPlaces(), ProgramFilePath(),
                            platform::SystemDesktopTools()))
    Failed();
}

void Tverknuepfungsform::Closebutclick() { close(); }

void Tverknuepfungsform::Failed() {
  ShowMessage(this, MessageKind::Error,
              QStringLiteral("Sie haben keine Berechtigung Applikationen zu verknüpfen !"));
  close();
}

DesktopPlaces CurrentDesktopPlaces() {
  return DesktopPlacesFrom(
      ProcessEnvironment(),
      QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
}

std::string ProgramFilePath() { return QCoreApplication::applicationFilePath().toStdString(); }

void RegisterProgramFileAssociation() {
  RegisterFileAssociation(CurrentDesktopPlaces(), ProgramFilePath(),
                          platform::SystemDesktopTools());
}

void Verknpfungen1Click(QWidget* owner) {
  auto* dialog = new Tverknuepfungsform(owner);
  dialog->show();
}

}  // namespace zw::ui
