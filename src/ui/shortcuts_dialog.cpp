#include "ui/shortcuts_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "common/platform/services/desktop_tools.h"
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
  Statuszeile = new QLabel(this);
  Statuszeile->setObjectName(QStringLiteral("Statuszeile"));
  Statuszeile->setWordWrap(true);
  Statuszeile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Desktopbut, Programmmenu, Closebut}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Statuszeile);
  connect(Desktopbut, &QPushButton::clicked, this, &Tverknuepfungsform::Desktopbutclick);
  connect(Programmmenu, &QPushButton::clicked, this, &Tverknuepfungsform::Programmmenuclick);
  connect(Closebut, &QPushButton::clicked, this, &Tverknuepfungsform::Closebutclick);
}

void Tverknuepfungsform::Desktopbutclick() {
  const DesktopPlaces places = CurrentDesktopPlaces();
  const std::string program = ProgramFilePath();
  if (CreateDesktopLink(places, program, platform::SystemDesktopTools())) {
    Failed();
    return;
  }
  const std::string link = DesktopLinkPath(places, program);
  Statuszeile->setText(
      link.empty()
          ? QStringLiteral("Kein Desktop-Ordner gefunden: kein Programmsymbol angelegt.")
          : QStringLiteral("Programmsymbol angelegt: %1").arg(QString::fromStdString(link)));
}

void Tverknuepfungsform::Programmmenuclick() {
  if (CreateProgramMenuLink(CurrentDesktopPlaces(), ProgramFilePath(),
                            platform::SystemDesktopTools())) {
    Failed();
    return;
  }
  Statuszeile->setText(QStringLiteral("Ordner Haselwerk mit Zwilling im Programmmenü angelegt."));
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
