#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "common/date_time.h"
#include "common/error_text.h"
#include "persistence/form_state.h"
#include "persistence/script_files.h"
#include "session/application.h"
#include "session/batch.h"
#include "session/script_commands.h"
#include "ui/folder_tree.h"
#include "ui/help_file.h"
#include "ui/info_dialog.h"
#include "ui/main_menu.h"
#include "ui/path_shortening.h"
#include "ui/place_field.h"
#include "ui/profiles.h"
#include "ui/result_window.h"
#include "ui/schedule_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/shortcuts_dialog.h"
#include "ui/ui_hooks.h"
#include "ui/versions_dialog.h"

namespace zw::ui {

namespace {

constexpr int kDesignClientWidth = 825;
constexpr int kDesignClientHeight = 441;
constexpr int kOptionsHeight = 237;
// The smallest tree group that still shows its path field and a few folder rows.
constexpr int kMinTreeWidth = 220;
constexpr int kMinTreeRowHeight = 150;

const char* const kSourceRules[] = {
    "Nur neuere Dateien",        "Nur ältere Dateien",       "Nur größere Dateien",
    "Nur kleinere Dateien",      "Keine Selektion",          "Ungleich",
    "Nur Dateien jünger als...", "Nur Dateien älter als...",
};
const char* const kDestRules[] = {"Alle Dateien", "Nur vorhandene Dateien", "Nur neue Dateien"};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QGroupBox* RadioGroup(const QString& title, const char* const* captions, int count,
                      QButtonGroup*& group, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  layout->setSpacing(0);
  layout->setContentsMargins(6, 2, 6, 2);
  group = new QButtonGroup(box);
  for (int i = 0; i < count; ++i) {
    auto* radio = new QRadioButton(Text(captions[i]), box);
    group->addButton(radio, i);
    layout->addWidget(radio);
  }
  layout->addStretch(1);
  return box;
}

void SelectRadio(QButtonGroup* group, int index) {
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  // No item selected: an exclusive group has to let go for a moment to show that.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

// The picker's value as a wall-clock time; UTC only so that no daylight-saving gap
// moves it.
QDateTime PickerDateTime(DateTime value) {
  const CalendarTime t = DecodeDateTime(value);
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

}  // namespace

// The row of the two folder trees; its children are placed by the main window.
class Tanwendungsfenster::TreeRow : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> place;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (place) place();
  }
};

Tanwendungsfenster::Tanwendungsfenster(Application& app, QWidget* parent)
    : QMainWindow(parent), app_(app) {
  setObjectName(QStringLiteral("Anwendungsfenster"));
  setWindowTitle(QStringLiteral("Zwilling"));
  BuildControls();
  actions_ = BuildMainMenu(menuBar(), *this);
  ConnectModel();
  LoadFromModel();
  resize(kDesignClientWidth, kDesignClientHeight + menuBar()->sizeHint().height());
  move(150, 131);
}

void Tanwendungsfenster::Attach(Tergebnisform2* results, Teinstellungsformular* settings,
                                RunHost* host, platform::PowerControl* power, RunController* runs) {
  results_ = results;
  runs_ = runs;
  settings_ = settings;
  host_ = host;
  power_ = power;
}

void Tanwendungsfenster::BuildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(4);

  // The two trees side by side; the destination group takes half the window width.
  trees_ = new TreeRow(central);
  trees_->place = [this] { PlaceTrees(); };
  Groupbox1 = new QGroupBox(QStringLiteral("Kopieren von ...."), trees_);
  Source = new FolderTree(Groupbox1);
  Source->setObjectName(QStringLiteral("Source"));
  Source->setToolTip(QStringLiteral("Quellverzeichnis (Aus diesem werden die Dateien kopiert)"));
  SourcePlace = new PlaceField(Source, Groupbox1);
  SourcePlace->setObjectName(QStringLiteral("SourcePlace"));
  auto* sourceLayout = new QVBoxLayout(Groupbox1);
  sourceLayout->setContentsMargins(3, 3, 3, 3);
  sourceLayout->setSpacing(2);
  sourceLayout->addWidget(SourcePlace);
  sourceLayout->addWidget(Source);
  Groupbox2 = new QGroupBox(QStringLiteral("nach ...."), trees_);
  Dest = new FolderTree(Groupbox2);
  Dest->setObjectName(QStringLiteral("Dest"));
  Dest->setToolTip(QStringLiteral("Zielverzeichnis (in dieses werden die Dateien kopiert)"));
  DestPlace = new PlaceField(Dest, Groupbox2);
  DestPlace->setObjectName(QStringLiteral("DestPlace"));
  auto* destLayout = new QVBoxLayout(Groupbox2);
  destLayout->setContentsMargins(3, 3, 3, 3);
  destLayout->setSpacing(2);
  destLayout->addWidget(DestPlace);
  destLayout->addWidget(Dest);
  // The window can be made narrower, but never so small that a tree shows no rows.
  trees_->setMinimumSize(2 * kMinTreeWidth + 4, kMinTreeRowHeight);
  layout->addWidget(trees_, 1);

  Groupbox3 = new QGroupBox(QStringLiteral("Optionen"), central);
  Groupbox3->setFixedHeight(kOptionsHeight);
  auto* options = new QHBoxLayout(Groupbox3);
  options->setContentsMargins(6, 2, 6, 6);

  OptionenBox =
      RadioGroup(QStringLiteral("Quelldateien Auswahl"), kSourceRules, 8, Optionen, Groupbox3);
  OptionenBox->setToolTip(
      QStringLiteral("Selektion was überschrieben werden soll nach Datum oder Größe"));
  options->addWidget(OptionenBox, 3);

  Groupbox4 = new QGroupBox(QStringLiteral("Optionen"), Groupbox3);
  auto* form = new QFormLayout;
  Filter = new QLineEdit(Groupbox4);
  Filter->setToolTip(QStringLiteral("Filterausdruck mit DOS Wildcards"));
  // The reference date holds a time of day; the picker shows it, so that nothing
  // hidden decides which files count as newer or older.
  Dateedit = new QDateTimeEdit(Groupbox4);
  Dateedit->setTimeSpec(Qt::UTC);
  Dateedit->setCalendarPopup(true);
  Dateedit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  Dateedit->setToolTip(QStringLiteral("Dateidatum das als Kriterium gewählt wird"));
  auto* label1 = new QLabel(QStringLiteral("Filter:"), Groupbox4);
  label1->setObjectName(QStringLiteral("Label1"));
  auto* label2 = new QLabel(QStringLiteral("Dateidatum:"), Groupbox4);
  label2->setObjectName(QStringLiteral("Label2"));
  form->addRow(label1, Filter);
  form->addRow(label2, Dateedit);
  Deletecheck = new QCheckBox(QStringLiteral("Nach dem Kopieren löschen"), Groupbox4);
  Deletecheck->setToolTip(QStringLiteral("Löscht die Quelldateien nach dem Löschen"));
  Negatecheck = new QCheckBox(QStringLiteral("Negiere Filter"), Groupbox4);
  Negatecheck->setToolTip(QStringLiteral("Kopiere nur Dateien die nicht dem Filter entsprechen"));
  Archivbit = new QCheckBox(QStringLiteral("Nur bei gesetztem Archiv Bit"), Groupbox4);
  Archivbit->setToolTip(QStringLiteral("Kopiet nur wenn Archivbit gesetzt wurde"));
  auto* box4 = new QVBoxLayout(Groupbox4);
  box4->addLayout(form);
  box4->addWidget(Deletecheck);
  box4->addWidget(Negatecheck);
  box4->addWidget(Archivbit);
  box4->addStretch(1);
  options->addWidget(Groupbox4, 4);

  auto* right = new QVBoxLayout;
  AuswahlBox = RadioGroup(QStringLiteral("Zieldateien Auswahl"), kDestRules, 3, Auswahl, Groupbox3);
  AuswahlBox->setToolTip(
      QStringLiteral("Wie ist mit Dateien zu verfahren, die es im zielverzeichnis nicht gibt ?"));
  right->addWidget(AuswahlBox);
  QStyle* st = style();
  kopierenbut = new QPushButton(st->standardIcon(QStyle::SP_DialogSaveButton),
                                QStringLiteral("&Kopieren"), Groupbox3);
  kopierenbut->setToolTip(QStringLiteral("Kopieren Starten"));
  testbut = new QPushButton(st->standardIcon(QStyle::SP_FileDialogContentsView),
                            QStringLiteral("&Test"), Groupbox3);
  testbut->setToolTip(QStringLiteral("Test ohne Kopieren starten"));
  testbut->setDefault(true);  // drawn as the default button; Enter is handled by the window
  abbrechenbut = new QPushButton(st->standardIcon(QStyle::SP_BrowserStop),
                                 QStringLiteral("Abbrechen"), Groupbox3);
  abbrechenbut->setToolTip(QStringLiteral("Kopieren abbrechen"));
  rescambut = new QPushButton(st->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("&Rescan"),
                              Groupbox3);
  auto* buttons = new QGridLayout;
  buttons->addWidget(kopierenbut, 0, 0);
  buttons->addWidget(testbut, 0, 1);
  buttons->addWidget(abbrechenbut, 1, 0);
  buttons->addWidget(rescambut, 1, 1);
  right->addLayout(buttons);
  right->addStretch(1);
  options->addLayout(right, 3);
  layout->addWidget(Groupbox3);
  setCentralWidget(central);

  // Status bar "Aktion": three panels of a third of the window each; panel 0 also
  // holds the progress bar of the copy pass.
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("Aktion"));
  bar->setSizeGripEnabled(false);
  auto* cells = new QWidget(bar);
  auto* cellsLayout = new QHBoxLayout(cells);
  cellsLayout->setContentsMargins(0, 0, 0, 0);
  cellsLayout->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    auto* cell = new QFrame(cells);
    cell->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(3, 0, 3, 0);
    panels_[i] = new QLabel(cell);
    panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    panels_[i]->setMinimumWidth(1);
    cellLayout->addWidget(panels_[i], 1);
    if (i == 0) {
      progress_ = new QProgressBar(cell);
      progress_->setObjectName(QStringLiteral("Fortschritt"));
      progress_->setFixedWidth(110);
      progress_->setMaximumHeight(14);
      progress_->setRange(0, 1000);
      progress_->setTextVisible(false);
      progress_->hide();
      cellLayout->addWidget(progress_);
    }
    cellsLayout->addWidget(cell);
  }
  cellsLayout->addStretch(1);
  // The panels never hold the window wider than the user wants it.
  cells->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(cells, 1);
  setStatusBar(bar);
}

void Tanwendungsfenster::ToggleTick(bool MainWindowOptions::*tick) {
  app_.main.*tick = !(app_.main.*tick);
  LoadFromModel();
}

void Tanwendungsfenster::ApplyProfileClick(Profile profile) {
  ApplyProfile(profile, app_.settings, app_.main);
  ShowOptionsChanged();
}

void Tanwendungsfenster::ShowOptionsChanged() {
  LoadFromModel();
  if (settings_) settings_->LoadFromModel();
}

void Tanwendungsfenster::BackupErsterstellung1Click() {
  ApplyProfileClick(Profile::BackupErsterstellung);
}
void Tanwendungsfenster::BackupAktualisieren1Click() {
  ApplyProfileClick(Profile::BackupAktualisieren);
}
void Tanwendungsfenster::FullSync1Click() { ApplyProfileClick(Profile::FullSync); }
void Tanwendungsfenster::NeueDateienanfgen1Click() {
  ApplyProfileClick(Profile::NeueDateienanfgen);
}
void Tanwendungsfenster::KopiedesQuellverzeichnisses1Click() {
  ApplyProfileClick(Profile::KopiedesQuellverzeichnisses);
}

void Tanwendungsfenster::ConnectModel() {
  connect(Filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!loading_) app_.main.Filter = text.toStdString();
  });
  connect(Dateedit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
    if (loading_ || !value.isValid()) return;
    // A new date keeps the time of day; the milliseconds, which the picker does
    // not show, stay too.
    const QDate date = value.date();
    const QTime time = value.time();
    const CalendarTime old = DecodeDateTime(app_.main.Dateedit);
    app_.main.Dateedit = EncodeDateTime(date.year(), date.month(), date.day(), time.hour(),
                                        time.minute(), time.second(), old.millisecond);
  });
  const auto bind = [this](QCheckBox* box, bool MainWindowOptions::*field) {
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
      if (!loading_) app_.main.*field = on;
    });
  };
  bind(Deletecheck, &MainWindowOptions::Deletecheck);
  bind(Negatecheck, &MainWindowOptions::Negatecheck);
  bind(Archivbit, &MainWindowOptions::Archivbit);
  connect(Optionen, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (loading_ || !checked) return;
    app_.main.Optionen = id;
    Optionenclick();
  });
  connect(Auswahl, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (!loading_ && checked) app_.main.Auswahl = id;
  });

  connect(kopierenbut, &QPushButton::clicked, this, &Tanwendungsfenster::Kopierenbutclick);
  connect(testbut, &QPushButton::clicked, this, &Tanwendungsfenster::Testbutclick);
  connect(abbrechenbut, &QPushButton::clicked, this, &Tanwendungsfenster::Abbrechenbutclick);
  connect(rescambut, &QPushButton::clicked, this, &Tanwendungsfenster::Rescambutclick);
  connect(Source, &FolderTree::selectionMoved, this, &Tanwendungsfenster::Sourceclick);
  connect(Dest, &FolderTree::selectionMoved, this, &Tanwendungsfenster::Destclick);
  connect(Source, &FolderTree::widthChanged, this, &Tanwendungsfenster::Sourceclick);
  connect(Dest, &FolderTree::widthChanged, this, &Tanwendungsfenster::Destclick);
}

void Tanwendungsfenster::LoadFromModel() {
  loading_ = true;
  const MainWindowOptions& m = app_.main;
  const QString filter = QString::fromStdString(m.Filter);
  if (Filter->text() != filter) Filter->setText(filter);
  Dateedit->setDateTime(PickerDateTime(m.Dateedit));
  Deletecheck->setChecked(m.Deletecheck);
  Negatecheck->setChecked(m.Negatecheck);
  Archivbit->setChecked(m.Archivbit);
  SelectRadio(Optionen, m.Optionen);
  SelectRadio(Auswahl, m.Auswahl);
  ShowMenuTicks(actions_, m);
  loading_ = false;
  Optionenclick();
}

void Tanwendungsfenster::FormCreate() {
  MainWindowFormCreate(app_, *host_);
  LoadFromModel();
  const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                        : QSize(1024, 768);
  const WindowGeometry restored =
      RestoreFormPosition(app_.paths.SettingsFile, kMainWindowForm, {x(), y(), width(), height()},
                          {screen.width(), screen.height()});
  // Stored or default, the window fits on the screen it opens on, whatever its scale.
  const QScreen* here = QWidget::screen();
  const QRect room = here ? here->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize size = QSize(restored.width, restored.height)
                         .boundedTo(room.size())
                         .expandedTo(minimumSizeHint().boundedTo(room.size()));
  resize(size);
  move(std::clamp(restored.left, room.left(),
                  std::max(room.left(), room.right() + 1 - size.width())),
       std::clamp(restored.top, room.top(),
                  std::max(room.top(), room.bottom() + 1 - size.height())));
  Optionenclick();
  ResetStatusPanels();
  Sourceclick();
  Destclick();
  // Last step: never fails the start.
  if (Hooks().registerFileAssociation) Hooks().registerFileAssociation();
}

void Tanwendungsfenster::Formclose() {
  if (closed_) return;
  closed_ = true;
  if (runs_) runs_->Abort();
  MainWindowFormClose(app_, *host_, WindowGeometry{x(), y(), width(), height()});
}

void Tanwendungsfenster::closeEvent(QCloseEvent* event) {
  if (!closed_ && app_.state.Running &&
      !AskYesNo(this, QStringLiteral("Ein Lauf ist noch nicht beendet. Abbrechen und Zwilling "
                                     "beenden?"))) {
    event->ignore();
    return;
  }
  Formclose();
  if (results_) results_->hide();
  event->accept();
  emit closed();
}

void Tanwendungsfenster::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceTrees();
  SizeStatusPanels();  // a third each, also between runs
}

void Tanwendungsfenster::PlaceTrees() {
  // Formcanresize: the destination group is half the window wide, the source group
  // takes the rest, so the two trees share the width evenly. Placed by hand rather
  // than by a layout, so that the window can always be made narrower.
  constexpr int kGap = 4;
  const QRect row = trees_->rect();
  const int right = std::min(width() / 2, row.width());
  Groupbox2->setGeometry(row.right() + 1 - right, row.top(), right, row.height());
  Groupbox1->setGeometry(row.left(), row.top(), std::max(0, row.width() - right - kGap),
                         row.height());
}

void Tanwendungsfenster::keyPressEvent(QKeyEvent* event) {
  // Test is the window's default button, Abbrechen its cancel button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    Testbutclick();
    return;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Abbrechenbutclick();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// --- The window's own handlers ---

QString Tanwendungsfenster::ShortenedCaption(const QString& prefix, const FolderTree* tree) const {
  const QFontMetrics metrics = Groupbox1->fontMetrics();
  const int available = tree->width() - metrics.horizontalAdvance(prefix) - 12;
  return prefix + ShortenPath(tree->SelectedPath(), available, metrics);
}

void Tanwendungsfenster::Sourceclick() {
  Groupbox1->setTitle(ShortenedCaption(QStringLiteral("Von : "), Source));
}

void Tanwendungsfenster::Destclick() {
  Groupbox2->setTitle(ShortenedCaption(QStringLiteral("Nach: "), Dest));
}

void Tanwendungsfenster::Optionenclick() { Dateedit->setEnabled(app_.main.Optionen > 5); }

void Tanwendungsfenster::Fenstertauschenclick() {
  const QString source = Source->SelectedPath();
  const QString dest = Dest->SelectedPath();
  Source->OpenPath(dest);
  Dest->OpenPath(source);
  Sourceclick();
  Destclick();
}

void Tanwendungsfenster::Verknpfungen1Click() { zw::ui::Verknpfungen1Click(this); }

void Tanwendungsfenster::Info1Click() { zw::ui::Info1Click(this, app_.format); }

void Tanwendungsfenster::Zeitplan1Click() { zw::ui::Zeitplan1Click(this, app_.script.Scriptname); }

void Tanwendungsfenster::Neueversionholen1Click() {
  zw::ui::Neueversionholen1Click(this, app_.format);
}

void Tanwendungsfenster::Helpbutclick() { ShowHelp(this, kHelpTopicAnchor); }

void Tanwendungsfenster::Beenden1Click() { close(); }

void Tanwendungsfenster::Ergebnisfenster1Click() {
  if (results_) results_->Present();
}

void Tanwendungsfenster::AlteFassungen1Click() {
  const QString dest = Dest->SelectedPath();
  if (dest.isEmpty())
    return ShowMessage(this, MessageKind::Error,
                       QStringLiteral("Zielverzeichnis nicht angegeben !"));
  ShowVersions(this, app_.fs, dest.toStdString(), app_.format);
}

void Tanwendungsfenster::Editoraufrufen1Click() { app_.state.AbortRequested = false; }

// --- Log commands ---

void Tanwendungsfenster::Logspeichern1Click() {
  FileDialogRequest request;
  request.save = true;
  request.initialPath =
      QString::fromStdString(app_.paths.DocumentsFolder) + QStringLiteral("zwillinglogfile.txt");
  const QString path = Hooks().fileDialog(this, request);
  if (path.isEmpty()) return;
  if (const std::error_code error = app_.log.SaveTo(path.toStdString())) {
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("Das Log konnte nicht gespeichert werden:\n%1\n%2")
                    .arg(path, QString::fromStdString(GermanErrorText(error))));
    return;
  }
  Hooks().openUrl(QUrl::fromLocalFile(path));
}

void Tanwendungsfenster::Logzurcksetzen1Click() { app_.log.Clear(); }

// --- Script commands ---

namespace {

FileDialogRequest ScriptDialog(bool save, const std::string& initial) {
  FileDialogRequest request;
  request.save = save;
  request.initialPath = QString::fromStdString(initial);
  request.filter =
      QString::fromUtf8(kScriptFilterText.data(), static_cast<qsizetype>(kScriptFilterText.size()));
  request.defaultSuffix =
      QString::fromUtf8(kScriptExtension.data(), static_cast<qsizetype>(kScriptExtension.size()));
  return request;
}

}  // namespace

void Tanwendungsfenster::Neuescripdatei1Click() { zw::Neuescripdatei1Click(app_); }

void Tanwendungsfenster::Scripdateispeichern1Click() {
  const QString path = Hooks().fileDialog(this, ScriptDialog(true, app_.script.Scriptname));
  if (path.isEmpty()) return;
  if (const std::error_code error = SaveScriptAs(app_, path.toStdString())) {
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("Die Scripdatei konnte nicht gespeichert werden:\n%1\n%2")
                    .arg(path, QString::fromStdString(GermanErrorText(error))));
  }
}

void Tanwendungsfenster::Srciptdateiffnen1Click() {
  // A name that does not exist yet becomes a new working file.
  FileDialogRequest request = ScriptDialog(false, app_.script.Scriptname);
  request.mayNotExist = true;
  const QString path = Hooks().fileDialog(this, request);
  if (!path.isEmpty()) OpenScript(app_, path.toStdString());
}

void Tanwendungsfenster::Jobanhngen1Click() {
  if (const std::error_code error = zw::Jobanhngen1Click(app_, *host_)) {
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("Der Job konnte nicht in %1 geschrieben werden:\n%2")
                    .arg(QString::fromStdString(app_.script.Scriptname),
                         QString::fromStdString(GermanErrorText(error))));
    return;
  }
  ResetStatusPanels();
  SetStatusText(
      0, QStringLiteral("Job an %1 angehängt").arg(QString::fromStdString(app_.script.Scriptname)));
}

void Tanwendungsfenster::Einstellungenmnuclick() {
  if (settings_) settings_->exec();
}

QAction* Tanwendungsfenster::Action(const QString& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

}  // namespace zw::ui
