#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "persistence/backup_number_rules.h"
#include "ui/profiles.h"

namespace zw::ui {

namespace {

constexpr int kMaxBackups = 99999;

QSpinBox* NumberField(QWidget* parent) {
  auto* field = new QSpinBox(parent);
  field->setRange(0, kMaxBackups);
  field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return field;
}

}  // namespace

Teinstellungsformular::Teinstellungsformular(SettingsOptions& settings, MainWindowOptions& main,
                                             QWidget* parent)
    : QDialog(parent), settings_(settings), main_(main) {
  setObjectName(QStringLiteral("Einstellungsformular"));
  setWindowTitle(QStringLiteral("Einstellungen"));
  setModal(true);

  const QString sameTreesHint = QString::fromUtf8(
      "Schnelleres Abgleichen, wenn die Verzeichnisse im linken und rechten Baum identisch "
      "aufgebaut sind");

  Archvbit = Bind(new QCheckBox(QStringLiteral("&Archivbit zurücksetzen"), this),
                  &SettingsOptions::Archvbit);
  Shortformat = Bind(new QCheckBox(QStringLiteral("Nur &kopierte Dateien anzeigen"), this),
                     &SettingsOptions::Shortformat);
  Okbut =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  Okbut->setDefault(true);
  Delquelle = Bind(
      new QCheckBox(QStringLiteral("Lösche &Quelldateien die im Zielverzeichnis nicht existieren"),
                    this),
      &SettingsOptions::Delquelle);
  Delziel = Bind(
      new QCheckBox(QStringLiteral("Lösche &Zieldateien die im Quellverzeichnis nicht existieren"),
                    this),
      &SettingsOptions::Delziel);
  Bigdelete = Bind(new QCheckBox(QStringLiteral("&Große Löschvorgänge bestätigen"), this),
                   &SettingsOptions::Bigdelete);
  Bigdelete->setToolTip(QStringLiteral(
      "Fragt vor dem Löschen, wenn mindestens 10 Dateien und mehr als die Hälfte einer Seite "
      "gelöscht würden; ohne Anzeige wird dann nicht gelöscht"));
  Versionen =
      Bind(new QCheckBox(QStringLiteral("&Ersetzte und gelöschte Dateien aufbewahren"), this),
           &SettingsOptions::Versionen);
  Versionen->setToolTip(QStringLiteral(
      "Legt überschriebene und gelöschte Dateien vor dem Ändern in den Ordner "
      ".zwilling-versionen der jeweiligen Seite, einen Unterordner je Lauf; nicht bei Ordnern "
      "mit Datum und Backupordnern"));
  Versionentage = new QSpinBox(this);
  Versionentage->setRange(0, 36500);
  Versionentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Versionentage->setToolTip(
      QStringLiteral("So viele Tage bleiben die alten Fassungen; 0 behält sie unbegrenzt"));
  Maxminutes = new QDoubleSpinBox(this);
  Maxminutes->setRange(0, 1e7);
  Maxminutes->setDecimals(2);
  Maxminutes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ReadOnly = Bind(new QCheckBox(QStringLiteral("Nur &Lesen"), this), &SettingsOptions::ReadOnly);
  System = Bind(new QCheckBox(QStringLiteral("S&ystem"), this), &SettingsOptions::System);
  Hidden = Bind(new QCheckBox(QStringLiteral("&Versteckt"), this), &SettingsOptions::Hidden);
  Overwritero = Bind(new QCheckBox(QStringLiteral("Überschreibe &R/O Dateien"), this),
                     &SettingsOptions::Overwritero);
  Createdatefolder = Bind(new QCheckBox(QStringLiteral("Ordner mit &Datum erstellen"), this),
                          &SettingsOptions::Createdatefolder);
  Dailybackup = new QPushButton(QStringLiteral("Tägl. Backup"), this);
  Uebergeordneterorder =
      Bind(new QCheckBox(QStringLiteral("Übergeordneten &Ordner erstellen"), this),
           &SettingsOptions::Uebergeordneterorder);
  Anzahlbackups = NumberField(this);
  Laufendenummer = NumberField(this);
  Zyklischbut = new QPushButton(QStringLiteral("Zyklisch"), this);
  for (QCheckBox* box : {Delquelle, Delziel, Createdatefolder, Uebergeordneterorder})
    box->setToolTip(sameTreesHint);

  // Left: the check boxes and the tolerance; right: the two groups; below: the buttons.
  auto* tolerance = new QHBoxLayout;
  tolerance->addWidget(new QLabel(QStringLiteral("Zeitdiferenz:"), this));
  tolerance->addWidget(Maxminutes, 1);
  tolerance->addWidget(new QLabel(QStringLiteral("Minuten"), this));

  auto* attributes = new QGroupBox(QStringLiteral("Dateiattribute"), this);
  auto* attributesLayout = new QVBoxLayout(attributes);
  attributesLayout->addWidget(ReadOnly);
  attributesLayout->addWidget(System);
  attributesLayout->addWidget(Hidden);

  auto* backups = new QGroupBox(QStringLiteral("Mehrere Backups"), this);
  auto* backupsLayout = new QGridLayout(backups);
  backupsLayout->addWidget(new QLabel(QStringLiteral("Anzahl:"), backups), 0, 0);
  backupsLayout->addWidget(Anzahlbackups, 0, 1);
  backupsLayout->addWidget(new QLabel(QStringLiteral("Nummer:"), backups), 1, 0);
  backupsLayout->addWidget(Laufendenummer, 1, 1);
  backupsLayout->setColumnStretch(1, 1);

  auto* grid = new QGridLayout;
  grid->addWidget(Archvbit, 0, 0);
  grid->addWidget(Shortformat, 1, 0);
  grid->addWidget(Overwritero, 2, 0);
  grid->addWidget(Createdatefolder, 3, 0);
  grid->addLayout(tolerance, 4, 0);
  grid->addWidget(Uebergeordneterorder, 5, 0);
  grid->addWidget(attributes, 0, 1, 3, 1);
  grid->addWidget(backups, 3, 1, 3, 1);
  grid->addWidget(Delquelle, 6, 0, 1, 2);
  grid->addWidget(Delziel, 7, 0, 1, 2);
  grid->addWidget(Bigdelete, 8, 0, 1, 2);
  auto* days = new QHBoxLayout;
  auto* daysLabel = new QLabel(QStringLiteral("&Tage:"), this);
  daysLabel->setBuddy(Versionentage);
  days->addSpacing(20);
  days->addWidget(daysLabel);
  days->addWidget(Versionentage);
  days->addStretch(1);
  grid->addWidget(Versionen, 9, 0, 1, 2);
  grid->addLayout(days, 10, 0, 1, 2);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Okbut);
  buttons->addStretch(1);
  buttons->addWidget(Dailybackup);
  buttons->addWidget(Zyklischbut);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(435, 380);

  connect(Maxminutes, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!loading_) settings_.Maxminutes = v;
  });
  connect(Anzahlbackups, &QSpinBox::valueChanged, this, [this](int v) {
    if (loading_) return;
    settings_.Anzahlbackups = v;
    // A count of 0 greys out the number; a count again allows one.
    if (v != 0 && !settings_.LaufendenummerEnabled) {
      settings_.LaufendenummerEnabled = true;
      Laufendenummer->setEnabled(true);
    }
  });
  connect(Versionentage, &QSpinBox::valueChanged, this, [this](int v) {
    if (!loading_) settings_.Versionentage = v;
  });
  connect(Versionen, &QCheckBox::toggled, Versionentage, &QWidget::setEnabled);
  connect(Laufendenummer, &QSpinBox::valueChanged, this, [this](int v) {
    if (!loading_) settings_.Laufendenummer = v;
  });
  connect(Okbut, &QPushButton::clicked, this, &QDialog::accept);
  connect(Dailybackup, &QPushButton::clicked, this, &Teinstellungsformular::Dailybackupclick);
  connect(Zyklischbut, &QPushButton::clicked, this, &Teinstellungsformular::ZyklischbutClick);
  connect(this, &QDialog::finished, this, &Teinstellungsformular::closed);
  // Tab goes down the left column, then the right one, then the buttons.
  const QList<QWidget*> tabOrder{
      Archvbit,   Shortformat, Overwritero, Createdatefolder, Maxminutes,     Uebergeordneterorder,
      ReadOnly,   System,      Hidden,      Anzahlbackups,    Laufendenummer, Delquelle,
      Delziel,    Bigdelete,   Versionen,   Versionentage,    Okbut,          Dailybackup,
      Zyklischbut};
  for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
  Anzahlbackups->installEventFilter(this);
  Laufendenummer->installEventFilter(this);

  LoadFromModel();
}

QCheckBox* Teinstellungsformular::Bind(QCheckBox* box, bool SettingsOptions::*field) {
  connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
    if (!loading_) settings_.*field = on;
  });
  return box;
}

void Teinstellungsformular::LoadFromModel() {
  loading_ = true;
  const SettingsOptions& s = settings_;
  Archvbit->setChecked(s.Archvbit);
  Shortformat->setChecked(s.Shortformat);
  Delquelle->setChecked(s.Delquelle);
  Delziel->setChecked(s.Delziel);
  Bigdelete->setChecked(s.Bigdelete);
  Versionen->setChecked(s.Versionen);
  Versionentage->setValue(s.Versionentage);
  Versionentage->setEnabled(s.Versionen);
  Maxminutes->setValue(s.Maxminutes);
  ReadOnly->setChecked(s.ReadOnly);
  System->setChecked(s.System);
  Hidden->setChecked(s.Hidden);
  Overwritero->setChecked(s.Overwritero);
  Createdatefolder->setChecked(s.Createdatefolder);
  Uebergeordneterorder->setChecked(s.Uebergeordneterorder);
  Anzahlbackups->setValue(s.Anzahlbackups);
  Laufendenummer->setValue(s.Laufendenummer);
  Laufendenummer->setEnabled(s.LaufendenummerEnabled);
  loading_ = false;
}

void Teinstellungsformular::Dailybackupclick() {
  ui::Dailybackupclick(settings_, main_);
  LoadFromModel();
  if (mainOptionsChanged) mainOptionsChanged();
}

void Teinstellungsformular::ZyklischbutClick() {
  ui::ZyklischbutClick(settings_, main_);
  LoadFromModel();
  if (mainOptionsChanged) mainOptionsChanged();
}

void Teinstellungsformular::Anzahlbackupschange() {
  zw::Anzahlbackupschange(settings_);
  LoadFromModel();
}

void Teinstellungsformular::Laufendenummerexit() {
  zw::Laufendenummerexit(settings_);
  LoadFromModel();
}

bool Teinstellungsformular::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Anzahlbackups && event->type() == QEvent::FocusIn) Anzahlbackupschange();
  if (watched == Laufendenummer && event->type() == QEvent::FocusOut) Laufendenummerexit();
  return QDialog::eventFilter(watched, event);
}

void Teinstellungsformular::showEvent(QShowEvent* event) {
  LoadFromModel();  // a run or a job may have changed the model while hidden
  // Back where the user left it: a window manager would otherwise place the frame
  // where the client area was, a title bar lower at every opening.
  if (lastPosition_) move(*lastPosition_);
  QDialog::showEvent(event);
}

void Teinstellungsformular::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) lastPosition_ = pos();
  QDialog::hideEvent(event);
}

}  // namespace zw::ui
