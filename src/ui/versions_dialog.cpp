#include "ui/versions_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "common/date_time.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

namespace {

constexpr int kPathRole = Qt::UserRole;        // a file's path below the run folder
constexpr int kFolderRole = Qt::UserRole + 1;  // a folder's path below it, ending in "/"

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The folder item of prefix (ending in "/"), made with its parents as needed.
QTreeWidgetItem* FolderItem(QTreeWidget* tree, std::map<std::string, QTreeWidgetItem*>& folders,
                            const std::string& prefix) {
  if (prefix.empty()) return nullptr;
  if (const auto found = folders.find(prefix); found != folders.end()) return found->second;
  const std::size_t slash = prefix.rfind('/', prefix.size() - 2);
  const std::string parentPrefix = slash == std::string::npos ? "" : prefix.substr(0, slash + 1);
  QTreeWidgetItem* parent = FolderItem(tree, folders, parentPrefix);
  const std::string name =
      prefix.substr(parentPrefix.size(), prefix.size() - parentPrefix.size() - 1);
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, Q(name) + QLatin1Char('/'));
  item->setData(0, kFolderRole, Q(prefix));
  folders.emplace(prefix, item);
  return item;
}

}  // namespace

VersionsDialog::VersionsDialog(platform::FileSystem& fs, std::string root,
                               const FormatSettings& format, QWidget* parent)
    : QDialog(parent), fs_(fs), root_(std::move(root)), format_(format) {
  setObjectName(QStringLiteral("Versionsformular"));
  setWindowTitle(QStringLiteral("Alte Fassungen"));
  Ordner = new QLabel(this);
  Ordner->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Laeufe = new QListWidget(this);
  Dateien = new QTreeWidget(this);
  Dateien->setHeaderLabels({QStringLiteral("Datei")});
  Dateien->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Wiederherstellen = new QPushButton(QStringLiteral("&Wiederherstellen"), this);
  Schliessen = new QPushButton(QStringLiteral("&Schließen"), this);
  Wiederherstellen->setEnabled(false);
  Wiederherstellen->setAutoDefault(false);
  Schliessen->setDefault(true);

  auto* runsBox = new QVBoxLayout;
  runsBox->addWidget(new QLabel(QStringLiteral("Läufe:"), this));
  runsBox->addWidget(Laeufe, 1);
  auto* filesBox = new QVBoxLayout;
  filesBox->addWidget(new QLabel(QStringLiteral("Aufbewahrte Dateien des Laufs:"), this));
  filesBox->addWidget(Dateien, 1);
  auto* lists = new QHBoxLayout;
  lists->addLayout(runsBox, 2);
  lists->addLayout(filesBox, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Wiederherstellen);
  buttons->addWidget(Schliessen);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Ordner);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(640, 400);

  connect(Laeufe, &QListWidget::currentRowChanged, this, &VersionsDialog::ShowRun);
  connect(Dateien, &QTreeWidget::itemSelectionChanged, this,
          [this] { Wiederherstellen->setEnabled(!Dateien->selectedItems().isEmpty()); });
  connect(Wiederherstellen, &QPushButton::clicked, this, &VersionsDialog::RestoreChosen);
  connect(Schliessen, &QPushButton::clicked, this, &QDialog::accept);
  Reload();
}

void VersionsDialog::Reload() {
  const int current = Laeufe->currentRow();
  const std::string shown =
      current >= 0 && static_cast<std::size_t>(current) < runs_.size() ? runs_[current].name : "";
  runs_ = ListVersionRuns(fs_, root_);
  Ordner->setText(QStringLiteral("Alte Fassungen in ") + Q(VersionsFolderOf(root_)) +
                  (runs_.empty() ? QStringLiteral(": keine") : QString()));
  Laeufe->clear();
  for (const VersionRun& run : runs_) {
    // The folder's own name tells a second run of the same second apart.
    const std::string suffix = run.name.size() > 17 ? run.name.substr(17) : std::string();
    const QString count = run.files.size() == 1
                              ? QStringLiteral(" (1 Datei)")
                              : QStringLiteral(" (%1 Dateien)").arg(run.files.size());
    Laeufe->addItem(Q(DateTimeText(run.time, format_) + suffix) + count);
  }
  if (runs_.empty()) return;
  int row = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i)
    if (runs_[i].name == shown) row = static_cast<int>(i);
  Laeufe->setCurrentRow(row);
}

void VersionsDialog::ShowRun(int row) {
  Dateien->clear();
  if (row < 0 || static_cast<std::size_t>(row) >= runs_.size()) return;
  std::map<std::string, QTreeWidgetItem*> folders;
  for (const std::string& file : runs_[static_cast<std::size_t>(row)].files) {
    const std::size_t slash = file.rfind('/');
    QTreeWidgetItem* parent =
        FolderItem(Dateien, folders, slash == std::string::npos ? "" : file.substr(0, slash + 1));
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Dateien);
    item->setText(0, Q(slash == std::string::npos ? file : file.substr(slash + 1)));
    item->setData(0, kPathRole, Q(file));
  }
  Dateien->expandAll();
}

std::vector<std::string> VersionsDialog::ChosenFiles() const {
  const int row = Laeufe->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= runs_.size()) return {};
  std::set<std::string> chosen;
  for (const QTreeWidgetItem* item : Dateien->selectedItems()) {
    const std::string folder = item->data(0, kFolderRole).toString().toStdString();
    if (folder.empty()) {
      chosen.insert(item->data(0, kPathRole).toString().toStdString());
      continue;
    }
    for (const std::string& file : runs_[static_cast<std::size_t>(row)].files)
      if (file.starts_with(folder)) chosen.insert(file);
  }
  return {chosen.begin(), chosen.end()};
}

void VersionsDialog::RestoreChosen() {
  const std::vector<std::string> files = ChosenFiles();
  if (files.empty()) return;
  const std::string& run = runs_[static_cast<std::size_t>(Laeufe->currentRow())].name;
  if (!AskYesNo(this, QStringLiteral("%1 Dateien in %2 durch ihre alte Fassung ersetzen?\n"
                                     "Was dort jetzt liegt, wird selbst aufbewahrt.")
                          .arg(files.size())
                          .arg(Q(root_))))
    return;
  const std::vector<std::string> failures =
      RestoreFromRun(fs_, root_, run, files, CurrentDateTime());
  Reload();
  if (failures.empty()) {
    ShowMessage(this, MessageKind::Information,
                QStringLiteral("%1 Dateien wiederhergestellt.").arg(files.size()));
    return;
  }
  QString text = QStringLiteral("Nicht wiederhergestellt:");
  for (const std::string& line : failures) text += QLatin1Char('\n') + Q(line);
  ShowMessage(this, MessageKind::Error, text);
}

void ShowVersions(QWidget* parent, platform::FileSystem& fs, const std::string& root,
                  const FormatSettings& format) {
  VersionsDialog dialog(fs, root, format, parent);
  dialog.exec();
}

}  // namespace zw::ui
