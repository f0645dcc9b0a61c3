#include "ui/large_deletion_dialog.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "engine/result_rows.h"

namespace zw::ui {

namespace {

// The files as two read-only columns, without copying a million paths into items.
class PlannedDeletionsModel : public QAbstractTableModel {
 public:
  PlannedDeletionsModel(const std::vector<PlannedDeletion>& files, QObject* parent)
      : QAbstractTableModel(parent), files_(files) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

  QVariant data(const QModelIndex& index, int role) const override {
    const PlannedDeletion& file = files_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == 1)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(index.column() == 0 ? file.path : ResultSizeText(file.size));
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Datei") : QStringLiteral("Größe");
  }

 private:
  const std::vector<PlannedDeletion>& files_;
};

}  // namespace

LargeDeletionDialog::LargeDeletionDialog(const LargeDeletion& deletion, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Zwilling"));
  Question = new QLabel(QString::fromStdString(LargeDeletionQuestion(deletion)), this);
  Files = new QTableView(this);
  Files->setModel(new PlannedDeletionsModel(deletion.files, Files));
  Files->setSelectionBehavior(QAbstractItemView::SelectRows);
  Files->setWordWrap(false);
  Files->verticalHeader()->hide();
  Files->verticalHeader()->setDefaultSectionSize(Files->fontMetrics().height() + 4);
  Files->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Files->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  Loeschen = new QPushButton(QStringLiteral("Löschen"), this);
  NichtLoeschen = new QPushButton(QStringLiteral("Nicht löschen"), this);
  Loeschen->setAutoDefault(false);
  NichtLoeschen->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Loeschen);
  buttons->addWidget(NichtLoeschen);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Question);
  layout->addWidget(Files, 1);
  layout->addLayout(buttons);
  resize(640, 420);

  connect(Loeschen, &QPushButton::clicked, this, &QDialog::accept);
  connect(NichtLoeschen, &QPushButton::clicked, this, &QDialog::reject);
  NichtLoeschen->setFocus();
}

bool AskLargeDeletion(QWidget* parent, const LargeDeletion& deletion) {
  LargeDeletionDialog dialog(deletion, parent);
  // The run's hourglass would hide that the dialog waits for a click.
  const bool busy = QApplication::overrideCursor() != nullptr;
  if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  if (busy) QApplication::restoreOverrideCursor();
  return confirmed;
}

}  // namespace zw::ui
