#include "ui/schedule_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "common/platform/mount_points.h"
#include "persistence/settings_paths.h"
#include "ui/testing/schedule_manager_override.h"

namespace zw::ui {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

constexpr int kScriptRole = Qt::UserRole;
constexpr int kUnitRole = Qt::UserRole + 1;

}  // namespace

Tzeitplandialog::Tzeitplandialog(std::string script, Schedules& schedules, QWidget* parent)
    : QDialog(parent), script_(std::move(script)), schedules_(schedules) {
  setObjectName(QStringLiteral("Zeitplandialog"));
  setWindowTitle(QStringLiteral("Zeitplan"));
  auto* layout = new QVBoxLayout(this);

  Skriptlabel = new QLabel(this);
  Skriptlabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Skriptlabel->setText(script_.empty() ? QStringLiteral("Keine Skriptdatei geöffnet.")
                                       : QStringLiteral("Skriptdatei: ") + Text(script_));
  layout->addWidget(Skriptlabel);

  auto* group = new QGroupBox(QStringLiteral("Unbeaufsichtigt ausführen"), this);
  auto* form = new QFormLayout(group);
  auto* timeRow = new QHBoxLayout;
  Zeitbox = new QCheckBox(QStringLiteral("&Regelmäßig:"), group);
  Zeitbox->setChecked(true);
  Periodebox = new QComboBox(group);
  Periodebox->addItems({QStringLiteral("täglich"), QStringLiteral("wöchentlich")});
  Tagbox = new QComboBox(group);
  Tagbox->addItems({QStringLiteral("Montag"), QStringLiteral("Dienstag"),
                    QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"),
                    QStringLiteral("Freitag"), QStringLiteral("Samstag"),
                    QStringLiteral("Sonntag")});
  Zeitedit = new QTimeEdit(QTime(2, 30), group);
  Zeitedit->setDisplayFormat(QStringLiteral("HH:mm"));
  timeRow->addWidget(Zeitbox);
  timeRow->addWidget(Periodebox);
  timeRow->addWidget(Tagbox);
  timeRow->addWidget(new QLabel(QStringLiteral("um"), group));
  timeRow->addWidget(Zeitedit);
  timeRow->addStretch();
  form->addRow(timeRow);
  Laufwerkbox = new QCheckBox(QStringLiteral("wenn das &Ziellaufwerk angeschlossen wird"), group);
  form->addRow(Laufwerkbox);
  Einrichtenbut = new QPushButton(QStringLiteral("&Einrichten"), group);
  auto* setRow = new QHBoxLayout;
  setRow->addStretch();
  setRow->addWidget(Einrichtenbut);
  form->addRow(setRow);
  layout->addWidget(group);

  layout->addWidget(new QLabel(QStringLiteral("Eingerichtete Zeitpläne:"), this));
  Liste = new QTreeWidget(this);
  Liste->setObjectName(QStringLiteral("Liste"));
  Liste->setHeaderLabels(
      {QStringLiteral("Skriptdatei"), QStringLiteral("Zeitplan"), QStringLiteral("Nächster Lauf")});
  Liste->setRootIsDecorated(false);
  Liste->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  Liste->header()->setStretchLastSection(false);
  Liste->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  Liste->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  layout->addWidget(Liste);

  Meldung = new QLabel(this);
  Meldung->setWordWrap(true);
  // Room for a message and a long unit name wrapped below it.
  Meldung->setMinimumHeight(Meldung->fontMetrics().lineSpacing() * 3);
  Meldung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(Meldung);

  auto* buttons = new QHBoxLayout;
  Entfernenbut = new QPushButton(QStringLiteral("E&ntfernen"), this);
  Schliessenbut = new QPushButton(QStringLiteral("&Schließen"), this);
  buttons->addWidget(Entfernenbut);
  buttons->addStretch();
  buttons->addWidget(Schliessenbut);
  layout->addLayout(buttons);
  resize(680, 440);

  connect(Einrichtenbut, &QPushButton::clicked, this, &Tzeitplandialog::Einrichtenclick);
  connect(Entfernenbut, &QPushButton::clicked, this, &Tzeitplandialog::Entfernenclick);
  connect(Schliessenbut, &QPushButton::clicked, this, &QDialog::accept);
  connect(Zeitbox, &QCheckBox::toggled, this, &Tzeitplandialog::EnableControls);
  connect(Laufwerkbox, &QCheckBox::toggled, this, &Tzeitplandialog::EnableControls);
  connect(Periodebox, &QComboBox::currentIndexChanged, this, &Tzeitplandialog::EnableControls);
  connect(Liste, &QTreeWidget::itemSelectionChanged, this, &Tzeitplandialog::EnableControls);

  managerAnswers_ = schedules_.ManagerAnswers();
  if (!managerAnswers_)
    Meldung->setText(QStringLiteral(
        "Kein systemd-Benutzerdienst erreichbar (systemctl --user): Zeitpläne können hier nicht "
        "eingerichtet oder entfernt werden."));
  Refresh();
}

void Tzeitplandialog::EnableControls() {
  const bool canSet = managerAnswers_ && !script_.empty();
  Zeitbox->setEnabled(canSet);
  Periodebox->setEnabled(canSet && Zeitbox->isChecked());
  Tagbox->setEnabled(canSet && Zeitbox->isChecked() && Periodebox->currentIndex() == 1);
  Zeitedit->setEnabled(canSet && Zeitbox->isChecked());
  Laufwerkbox->setEnabled(canSet);
  Einrichtenbut->setEnabled(canSet && (Zeitbox->isChecked() || Laufwerkbox->isChecked()));
  Entfernenbut->setEnabled(managerAnswers_ && Liste->currentItem() != nullptr &&
                           Liste->currentItem()->isSelected());
}

void Tzeitplandialog::Refresh() {
  Liste->clear();
  for (const ScheduleEntry& entry : schedules_.List()) {
    auto* item =
        new QTreeWidgetItem(Liste, {Text(entry.script), Text(entry.schedule), Text(entry.nextRun)});
    item->setData(0, kScriptRole, Text(entry.script));
    item->setData(0, kUnitRole, Text(entry.unit));
    item->setToolTip(0, Text(entry.unit));
  }
  EnableControls();
}

void Tzeitplandialog::ShowOutcome(const ScheduleOutcome& outcome) {
  QStringList lines;
  for (const std::string& line : outcome.messages) lines << Text(line);
  Meldung->setText(lines.join(u'\n'));
  QPalette palette = Meldung->palette();
  palette.setColor(QPalette::WindowText, outcome.ok ? palette.color(QPalette::Text) : Qt::red);
  Meldung->setPalette(palette);
  Refresh();
}

void Tzeitplandialog::Einrichtenclick() {
  ScheduleRequest request;
  request.script = script_;
  if (Zeitbox->isChecked()) {
    TimerPeriod period;
    period.weekly = Periodebox->currentIndex() == 1;
    period.weekday = Tagbox->currentIndex();
    period.hour = Zeitedit->time().hour();
    period.minute = Zeitedit->time().minute();
    request.period = period;
  }
  request.onDrive = Laufwerkbox->isChecked();
  ShowOutcome(schedules_.Add(request));
}

void Tzeitplandialog::Entfernenclick() {
  const QTreeWidgetItem* item = Liste->currentItem();
  if (!item) return;
  ShowOutcome(schedules_.Remove(item->data(0, kScriptRole).toString().toStdString(),
                                item->data(0, kUnitRole).toString().toStdString()));
}

platform::UserManager*& ScheduleManagerOverride() {
  static platform::UserManager* manager = nullptr;
  return manager;
}

void Zeitplan1Click(QWidget* owner, const std::string& script) {
  platform::UserManager* manager = ScheduleManagerOverride();
  Schedules schedules(
      UserUnitFolder(ProcessEnvironment()), QCoreApplication::applicationFilePath().toStdString(),
      manager ? *manager : platform::SystemUserManager(), platform::MountPointHolding);
  Tzeitplandialog dialog(script, schedules, owner);
  dialog.exec();
}

}  // namespace zw::ui
