#include "ui/network_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/platform/services/network_drive.h"
#include "session/network_connection.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

Tnetzwerklaufwerksform::Tnetzwerklaufwerksform(NetworkOptions& fields,
                                               NetworkConnection& connection,
                                               platform::NetworkDrive& drive, QWidget* parent)
    : QDialog(parent), fields_(fields), connection_(connection), drive_(drive) {
  setObjectName(QStringLiteral("Netzwerklaufwerksform"));
  setWindowTitle(QStringLiteral("Netzwerklaufwerk verbinden"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  const auto add = [&](const QString& caption, const QString& hint,
                       std::string NetworkOptions::*field) {
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    label->setBuddy(edit);
    label->setToolTip(hint);
    edit->setToolTip(hint);
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
      if (loading_) return;
      // An empty user field is the value that means "no user".
      const bool noUser = field == &NetworkOptions::Benutzername && text.isEmpty();
      fields_.*field = noUser ? std::string(kNoUserName) : text.toStdString();
    });
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
  };
  Buchstabe = add(QStringLiteral("Buchstabe:"), QStringLiteral("Nur Laufwerk und doppelpunkt"),
                  &NetworkOptions::Buchstabe);
  Buchstabe->setMaxLength(2);
  Buchstabe->setMaximumWidth(60);
  Netzwerklaufwerk =
      add(QStringLiteral("Netzwerklaufwerk:"), QStringLiteral("Ohne abschließenden Backslash"),
          &NetworkOptions::Netzwerklaufwerk);
  Benutzername = add(QStringLiteral("Benutzername:"), QString(), &NetworkOptions::Benutzername);
  // "No user" is shown as an empty field with a hint, not as text to delete.
  Benutzername->setPlaceholderText(
      QString::fromUtf8(kNoUserName.data(), static_cast<qsizetype>(kNoUserName.size())));
  Passwort = add(QStringLiteral("Passwort:"), QString(), &NetworkOptions::Passwort);
  Passwort->setEchoMode(QLineEdit::Password);
  Ort = new QLabel(this);
  Ort->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Ort->setWordWrap(true);
  layout->addWidget(Ort);
  connect(Buchstabe, &QLineEdit::textChanged, this, &Tnetzwerklaufwerksform::ShowPlace);
  Okbut =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  Okbut->setDefault(true);
  Abbrechenbut = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                 QStringLiteral("Abbrechen"), this);
  layout->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Okbut);
  buttons->addWidget(Abbrechenbut);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
  resize(300, 260);

  connect(Okbut, &QPushButton::clicked, this, &Tnetzwerklaufwerksform::Okbutclick);
  // As the close box: the corrections, no attempt.
  connect(Abbrechenbut, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, &Tnetzwerklaufwerksform::Formclose);
  LoadFromModel();
}

void Tnetzwerklaufwerksform::LoadFromModel() {
  loading_ = true;
  Buchstabe->setText(QString::fromStdString(fields_.Buchstabe));
  Netzwerklaufwerk->setText(QString::fromStdString(fields_.Netzwerklaufwerk));
  Benutzername->setText(fields_.Benutzername == kNoUserName
                            ? QString()
                            : QString::fromStdString(fields_.Benutzername));
  Passwort->setText(QString::fromStdString(fields_.Passwort));
  loading_ = false;
  ShowPlace();
}

void Tnetzwerklaufwerksform::ShowPlace() {
  const auto path = platform::DrivePath(Buchstabe->text().toStdString());
  const QString where = path                       ? QString::fromStdString(*path)
                        : !platform::DriveFolder() ? QStringLiteral("(XDG_RUNTIME_DIR fehlt)")
                                                   : QStringLiteral("(kein gültiger Buchstabe)");
  Ort->setText(QStringLiteral("Das Laufwerk erscheint als: ") + where);
}

bool Tnetzwerklaufwerksform::ConnectWaiting() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Paint, but let no click start something else while the attempt waits.
  drive_.whileWaiting = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  const bool connected = connection_.Connect();
  drive_.whileWaiting = nullptr;
  QApplication::restoreOverrideCursor();
  return connected;
}

void Tnetzwerklaufwerksform::Okbutclick() {
  if (!ConnectWaiting()) {
    ShowMessage(this, MessageKind::Error,
                QString::fromStdString(ConnectFailedText(connection_.LastResult())));
  }
  accept();
}

void Tnetzwerklaufwerksform::Formclose() {
  connection_.CloseCorrections();
  LoadFromModel();
  emit closed();
}

void Tnetzwerklaufwerksform::showEvent(QShowEvent* event) {
  LoadFromModel();
  QDialog::showEvent(event);
}

}  // namespace zw::ui
