#include "ui/result_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/result_model.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

Tergebnisform2::Tergebnisform2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Ergebnisform2"));
  setWindowTitle(QStringLiteral("Zwilling - Ergebnis"));
  model_ = new ResultModel(this);
  liste_ = new QTableView(this);
  liste_->setObjectName(QStringLiteral("Liste"));
  liste_->setModel(model_);
  liste_->setItemDelegate(new ResultDelegate(liste_));
  liste_->setShowGrid(true);
  liste_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  liste_->setSelectionBehavior(QAbstractItemView::SelectItems);
  liste_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  liste_->setWordWrap(false);
  liste_->verticalHeader()->hide();
  // Fixed row heights keep a million rows cheap: no per-row size hints are asked.
  liste_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  liste_->verticalHeader()->setDefaultSectionSize(20);
  liste_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  liste_->horizontalHeader()->setHighlightSections(false);
  liste_->horizontalHeader()->setSectionsClickable(true);
  liste_->horizontalHeader()->setSortIndicatorShown(false);
  connect(liste_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &Tergebnisform2::HeaderClicked);
  Wiederherstellen = new QAction(QStringLiteral("Alte Fassung &wiederherstellen"), liste_);
  Wiederherstellen->setEnabled(false);
  liste_->addAction(Wiederherstellen);
  liste_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(Wiederherstellen, &QAction::triggered, this, &Tergebnisform2::RestoreCurrentRow);
  connect(liste_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &Tergebnisform2::UpdateRestoreAction);
  // The design widths were made for a small 8-point font, in which a date with its
  // time just fits a date column; they grow with wider fonts so that it still does.
  const int dateWidth =
      liste_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 10;
  scale_ = std::max(1.0, dateWidth / double(kDesignWidths[1]));
  int total = 0;
  for (int c = 0; c < 6; ++c) {
    liste_->setColumnWidth(c, DesignColumnWidth(c));
    total += DesignColumnWidth(c);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(liste_);
  const int frame = 2 * liste_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  resize(std::max(int(692 * scale_), total + frame), 372);
}

int Tergebnisform2::DesignColumnWidth(int column) const {
  return static_cast<int>(std::lround(kDesignWidths[column] * scale_));
}

void Tergebnisform2::Resetform() {
  hide();
  setWindowTitle(QStringLiteral("Zwilling - Ergebnis"));
  model_->Clear();
  liste_->horizontalHeader()->setSortIndicatorShown(false);
  kept_.clear();
  keptByName_.clear();
  UpdateRestoreAction();
}

namespace {

std::string KeptKey(Side side, std::string_view relative) {
  std::string key(1, side == Side::Source ? 'Q' : 'Z');
  key.append(relative);
  return key;
}

}  // namespace

void Tergebnisform2::SetKeptVersions(const std::vector<KeptVersion>& kept,
                                     platform::FileSystem& fs) {
  kept_ = kept;
  fs_ = &fs;
  keptByName_.clear();
  for (std::size_t i = 0; i < kept_.size(); ++i)
    keptByName_[KeptKey(kept_[i].side, kept_[i].relative)] = i;
  UpdateRestoreAction();
}

const KeptVersion* Tergebnisform2::KeptVersionOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_->FilledRows() || model_->HasPending())
    return nullptr;
  const ResultRow& r = model_->Row(static_cast<std::size_t>(row));
  if (r.color != RowColor::RowCopied && r.color != RowColor::RowDeleted) return nullptr;
  // A deleted source file's row names no destination.
  const auto found = r.destName.empty() ? keptByName_.find(KeptKey(Side::Source, r.sourceName))
                                        : keptByName_.find(KeptKey(Side::Dest, r.destName));
  return found == keptByName_.end() ? nullptr : &kept_[found->second];
}

void Tergebnisform2::UpdateRestoreAction() {
  Wiederherstellen->setEnabled(KeptVersionOfRow(liste_->currentIndex().row()) != nullptr);
}

void Tergebnisform2::RestoreCurrentRow() {
  const KeptVersion* kept = KeptVersionOfRow(liste_->currentIndex().row());
  if (!kept || !fs_) return;
  const std::string refusal = RestoreKeptVersion(*fs_, *kept);
  if (refusal.empty())
    ShowMessage(
        this, MessageKind::Information,
        QStringLiteral("Alte Fassung wiederhergestellt: ") + QString::fromStdString(kept->path));
  else
    ShowMessage(this, MessageKind::Error, QString::fromStdString(refusal));
}

void Tergebnisform2::SetFormat(const FormatSettings& format) { model_->SetFormat(format); }

void Tergebnisform2::HeaderClicked(int column) {
  QHeaderView* header = liste_->horizontalHeader();
  if (model_->SortColumn() == column && model_->SortOrder() == Qt::DescendingOrder) {
    model_->RestoreRunOrder();
    header->setSortIndicatorShown(false);
    return;
  }
  const Qt::SortOrder order =
      model_->SortColumn() == column ? Qt::DescendingOrder : Qt::AscendingOrder;
  model_->sort(column, order);
  header->setSortIndicator(column, order);
  header->setSortIndicatorShown(true);
}

void Tergebnisform2::Eintrag(const ResultRow& row) { model_->Add(row); }

void Tergebnisform2::Eintrag(std::vector<ResultRow>&& rows) { model_->Add(std::move(rows)); }

void Tergebnisform2::FlushRows() { model_->Flush(); }

void Tergebnisform2::Present() {
  model_->Flush();
  // No cell looks chosen until the user clicks one.
  liste_->clearSelection();
  liste_->selectionModel()->clearCurrentIndex();
  show();
  raise();
}

int Tergebnisform2::ColumnWidth(int column) const { return liste_->columnWidth(column); }

void Tergebnisform2::SetColumnWidth(int column, int width) {
  if (width > 0) liste_->setColumnWidth(column, width);
}

void Tergebnisform2::FitColumns() {
  // The name columns give up width first: the sizes and dates keep what they need to
  // be read in full.
  constexpr int kNameColumns[] = {0, 3};
  constexpr int kMinNameWidth = 60;
  const int frame = 2 * liste_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int total = 0;
  for (int c = 0; c < 6; ++c) total += DesignColumnWidth(c);
  const int excess = total - (width() - frame);
  for (int c = 0; c < 6; ++c) liste_->setColumnWidth(c, DesignColumnWidth(c));
  if (excess <= 0) return;
  for (const int c : kNameColumns)
    liste_->setColumnWidth(c, std::max(kMinNameWidth, DesignColumnWidth(c) - (excess + 1) / 2));
}

void Tergebnisform2::closeEvent(QCloseEvent* event) {
  emit closed();
  event->accept();  // a top-level window that is closed is only hidden
}

}  // namespace zw::ui
