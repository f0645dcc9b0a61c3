#include "ui/result_model.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

#include "ui/path_shortening.h"

namespace zw::ui {

namespace {

const std::string& Cell(const ResultRow& row, int column) {
  switch (column) {
    case 0:
      return row.sourceName;
    case 1:
      return row.sourceDate;
    case 2:
      return row.sourceSize;
    case 3:
      return row.destName;
    case 4:
      return row.destDate;
    default:
      return row.destSize;
  }
}

Qt::Alignment ColumnAlignment(int column) {
  const bool right = column == 2 || column == 5;
  return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

int ResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + 1;
}

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto r = static_cast<std::size_t>(index.row());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(index.column()));
  if (r >= rows_.size()) return {};  // the empty last row
  const ResultRow& row = rows_[r];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(Cell(row, index.column()));
    case Qt::ToolTipRole:
      if (index.column() == kSourceName || index.column() == kDestName) {
        const std::string& text = Cell(row, index.column());
        if (!text.empty()) return QString::fromStdString(text);
      }
      return {};
    case Qt::BackgroundRole: {
      const Rgb c = RgbOf(row.color);
      return QColor(c.r, c.g, c.b);
    }
    case Qt::ForegroundRole:
      return QColor(Qt::black);  // the row colours are light in every theme
    default:
      return {};
  }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
  if (role != Qt::DisplayRole) return {};
  static const char* const kHeaders[kColumns] = {"Quelldatei", "Datum", "Größe",
                                                 "Zieldatei",  "Datum", "Größe"};
  return (section >= 0 && section < kColumns) ? QString::fromUtf8(kHeaders[section]) : QVariant();
}

void ResultModel::Flush() {
  if (pending_.empty()) return;
  const int first = static_cast<int>(rows_.size());
  const int last = first + static_cast<int>(pending_.size()) - 1;
  // The new rows go in front of the empty last row.
  beginInsertRows(QModelIndex(), first, last);
  if (rows_.empty()) {
    rows_.swap(pending_);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()),
                 std::make_move_iterator(pending_.end()));
    pending_.clear();
  }
  endInsertRows();
}

void ResultModel::Clear() {
  beginResetModel();
  std::vector<ResultRow>().swap(rows_);
  pending_.clear();
  endResetModel();
}

void ResultDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (index.column() != ResultModel::kSourceName && index.column() != ResultModel::kDestName) return;
  const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
  option->text = ShortenPath(option->text, option->rect.width() - 2 * margin, option->fontMetrics);
  option->textElideMode = Qt::ElideNone;
}

}  // namespace zw::ui
