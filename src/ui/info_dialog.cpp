#include "ui/info_dialog.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include "common/date_time.h"
#include "common/version.h"
#include "persistence/settings_paths.h"
#include "ui/desktop_opener.h"
#include "ui/help_file.h"
#include "ui/ui_hooks.h"
#include "ui/update_settings.h"

namespace zw::ui {

const InfoTexts& GermanInfoTexts() {
  static const InfoTexts texts{
      QStringLiteral("vom "),
      QStringLiteral("Info über "),
      QStringLiteral("Version %1, auf dem Server ist %2.\nAktualisieren?"),
      QStringLiteral("Alles (*.*)"),
      QStringLiteral("Heruntergeladen %1 von %2 Bytes"),
      QStringLiteral("ZIP Entpacker kann nicht geöffnet werden !"),
      QStringLiteral(
          "Installierte Version %1\nVersion auf dem Server %2\n"
          "Bitte beenden Sie nun zuerst dieses Programm.\n"
          "Danach entpacken Sie nun die Dateien im Zip Archiv in ihr Programmverzeichnis"),
      QStringLiteral("Problem beim Verbinden mit dem Server"),
      QStringLiteral("Derzeit befindet sich keine aktuellere Version auf dem Server"),
      QStringLiteral("&Neue Version"),
      QStringLiteral("&Homepage"),
      QStringLiteral("&Mail schreiben"),
      QStringLiteral("Neue Versionen von Zwilling kommen über die Paketverwaltung des Systems."),
      QStringLiteral("Die Homepage %1 konnte nicht geöffnet werden: kein Browser gefunden."),
      QStringLiteral("Die Mail an %1 konnte nicht angelegt werden: kein Mailprogramm gefunden."),
  };
  return texts;
}

const InfoTexts& EnglishInfoTexts() {
  static const InfoTexts texts{
      QStringLiteral("from : "),
      QStringLiteral("Info about "),
      QStringLiteral("Version %1, on the Server you find %2.\ndo you want to upgrade?"),
      QStringLiteral("Anything (*.*)"),
      QStringLiteral("%1 of %2 Bytes downloaded"),
      QStringLiteral("ZIP Decompressor can not be started!"),
      QStringLiteral(
          "Installed version %1\nVersion on the Server %2\nPlease close now this program.\n"
          "after that pleas unzip the files of the zip archive in the installation folder"),
      QStringLiteral("Error when connecting the server!"),
      QStringLiteral("You have the actual version installed!"),
      QStringLiteral("&Get new version"),
      QStringLiteral("Visit &homepage"),
      QStringLiteral("Send &email"),
      QStringLiteral("New versions of Zwilling come through the system's package manager."),
      QStringLiteral("The homepage %1 could not be opened: no browser found."),
      QStringLiteral("No mail to %1 could be started: no mail program found."),
  };
  return texts;
}

QString FixedText(double value, const FormatSettings& format) {
  QString text = QString::number(value, 'f', 2);
  text.replace(u'.', QChar::fromLatin1(format.decimalSeparator));
  return text;
}

Tinfodialog::Tinfodialog(const FormatSettings& format, QWidget* parent)
    : QDialog(parent), format_(format) {
  setObjectName(QStringLiteral("Infodialog"));
  Copyrightlabel = new QLabel(QStringLiteral("Zwilling \u00a9 2026 Haselwerk"), this);
  Copyrightlabel->setToolTip(QStringLiteral("Der Programmierer dieses Programmes"));
  Homepagelabel = new QLabel(this);
  Homepagelabel->setToolTip(QStringLiteral("Die Homepage mit interessanten Themen"));
  Datumlabel = new QLabel(this);
  Datumlabel->setToolTip(QStringLiteral("Speicherdatum dieser Version"));
  Versionlabel = new QLabel(this);
  Versionlabel->setToolTip(QStringLiteral("Geben Sie diese Informationen bei Kontaktaufnahme an"));
  for (QLabel* label : {Copyrightlabel, Homepagelabel, Datumlabel, Versionlabel}) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  QFont title = Copyrightlabel->font();
  title.setBold(true);
  Copyrightlabel->setFont(title);

  Okbut = new QPushButton(QStringLiteral("&OK"), this);
  Okbut->setDefault(true);
  Getnewversion = new QPushButton(QStringLiteral("&Neue Version"), this);
  Getnewversion->setToolTip(
      QStringLiteral("Holt eine neue Version dieses Programmes über das Internet"));
  Homepagebut = new QPushButton(QStringLiteral("&Homepage"), this);
  Homepagebut->setToolTip(QStringLiteral("Springt zur Homepage des Autors"));
  Emailbut = new QPushButton(QStringLiteral("&Mail schreiben"), this);
  Emailbut->setToolTip(QStringLiteral("Schreibt E-Mail an den Autor"));
  Statusbar = new QStatusBar(this);
  Statusbar->setSizeGripEnabled(false);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Getnewversion, Homepagebut, Emailbut}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(Okbut);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 0);
  for (QLabel* label : {Copyrightlabel, Versionlabel, Datumlabel, Homepagelabel})
    layout->addWidget(label);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  layout->addWidget(Statusbar);

  connect(Okbut, &QPushButton::clicked, this, &Tinfodialog::Okbutclick);
  connect(Getnewversion, &QPushButton::clicked, this, &Tinfodialog::Getnewversionclick);
  connect(Homepagebut, &QPushButton::clicked, this, &Tinfodialog::Homepagebutclick);
  connect(Emailbut, &QPushButton::clicked, this, &Tinfodialog::Emailbutclick);
  FormCreate();
}

void Tinfodialog::FormCreate() {
  const UpdateSettings& settings = CurrentUpdateSettings();
  const std::string program =
      QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower().toStdString();
  Zipname = QString::fromStdString(ChangeFileExt(program, ".zip"));
  Homepage = settings.HomepageUrl;
  Mailadresse = QStringLiteral("\"%1\" <%2>").arg(settings.ContactName, settings.ContactAddress);
  if (GetUserLanguage() == UserLanguage::German) {
    texts_ = &GermanInfoTexts();
  } else {
    texts_ = &EnglishInfoTexts();
    Getnewversion->setText(texts_->newVersionButton);
    Homepagebut->setText(texts_->homepageButton);
    Emailbut->setText(texts_->mailButton);
  }
}

void Tinfodialog::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void Tinfodialog::FormShow() {
  setWindowTitle(texts_->captionPrefix + QApplication::applicationName());
  std::string version;
  if (GetVersionString(version)) Version = QString::fromStdString(version);
  Versionlabel->setText(QStringLiteral("Version : ") + Version);
  Homepagelabel->setText(QStringLiteral("Homepage: ") + Homepage);
  struct stat st {};
  QString date;
  if (::stat(QCoreApplication::applicationFilePath().toLocal8Bit().constData(), &st) == 0) {
    date = QString::fromStdString(
        DateTimeText(DateTimeFromFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), format_));
  }
  Datumlabel->setText(texts_->datePrefix + date);
}

void Tinfodialog::Okbutclick() { accept(); }

void Tinfodialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelp(this, kInfoHelpTopicAnchor);
    return;
  }
  QDialog::keyPressEvent(event);
}

void Tinfodialog::Homepagebutclick() {
  if (!OpenWithDesktop(Homepage))
    ShowMessage(this, MessageKind::Error, texts_->homepageFailure.arg(Homepage));
}

void Tinfodialog::Emailbutclick() {
  QUrl mail;
  mail.setScheme(QStringLiteral("mailto"));
  mail.setPath(Mailadresse);
  if (!OpenWithDesktop(QString::fromLatin1(mail.toEncoded())))
    ShowMessage(this, MessageKind::Error, texts_->mailFailure.arg(Mailadresse));
}

void Tinfodialog::HttpWork(qint64 count) {
  Statusbar->showMessage(texts_->progress.arg(count).arg(Filelen));
  QCoreApplication::processEvents();
}

QString Tinfodialog::Formatted(const QString& text, double installed, double server) const {
  return text.arg(FixedText(installed, format_), FixedText(server, format_));
}

void Info1Click(QWidget* owner, const FormatSettings& format) {
  Tinfodialog dialog(format, owner);
  dialog.Zipname = QStringLiteral("zwilling.zip");
  dialog.Mailadresse = CurrentUpdateSettings().ContactAddress;
  dialog.exec();
}

void Neueversionholen1Click(QWidget* owner, const FormatSettings& format) {
  Tinfodialog dialog(format, owner);
  dialog.Zipname = QStringLiteral("zwilling.zip");
  dialog.Getnewversionclick();
}

}  // namespace zw::ui
