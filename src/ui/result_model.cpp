#include "ui/result_model.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "common/platform/parallel_for.h"
#include "common/text_encoding.h"
#include "engine/result_rows.h"
#include "ui/path_shortening.h"

namespace zw::ui {

namespace {

QString Cell(const ResultRow& row, int column, const FormatSettings& format) {
  switch (column) {
    case 0:
      return QString::fromStdString(EscapedText(row.sourceName));
    case 1:
      return QString::fromStdString(ResultDateText(row.sourceSize, row.sourceDate, format));
    case 2:
      return QString::fromStdString(ResultSizeText(row.sourceSize));
    case 3:
      return QString::fromStdString(EscapedText(row.destName));
    case 4:
      return QString::fromStdString(ResultDateText(row.destSize, row.destDate, format));
    default:
      return QString::fromStdString(ResultSizeText(row.destSize));
  }
}

// Names in the order a file manager lists them: letters without regard to case
// (ASCII; other characters by their bytes).
bool NameBefore(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
}

// Whether a comes before b in column, ascending.
bool Before(const ResultRow& a, const ResultRow& b, int column) {
  // A side without an entry ("-") sorts before every value.
  const auto byValue = [](std::int64_t sizeA, auto valueA, std::int64_t sizeB, auto valueB) {
    const bool noneA = sizeA == ResultRow::kNoEntry, noneB = sizeB == ResultRow::kNoEntry;
    if (noneA || noneB) return noneA && !noneB;
    return valueA < valueB;
  };
  switch (column) {
    case 0:
      return NameBefore(a.sourceName, b.sourceName);
    case 1:
      return byValue(a.sourceSize, a.sourceDate, b.sourceSize, b.sourceDate);
    case 2:
      return byValue(a.sourceSize, a.sourceSize, b.sourceSize, b.sourceSize);
    case 3:
      return NameBefore(a.destName, b.destName);
    case 4:
      return byValue(a.destSize, a.destDate, b.destSize, b.destDate);
    default:
      return byValue(a.destSize, a.destSize, b.destSize, b.destSize);
  }
}

// std::stable_sort's order, sorted on several processors: the pieces are sorted side by
// side, then neighbours are merged (stably: the left piece first) until one is left.
// A million rows take a fraction of the time on one processor, so a header click does
// not freeze the window.
template <typename Less>
void StableSort(std::vector<std::uint32_t>& order, const Less& less) {
  constexpr std::size_t kPieces = 8, kMinPiece = 16384;
  const std::size_t n = order.size();
  if (n < 2 * kMinPiece) {
    std::stable_sort(order.begin(), order.end(), less);
    return;
  }
  std::size_t bounds[kPieces + 1];
  for (std::size_t i = 0; i <= kPieces; ++i) bounds[i] = n * i / kPieces;
  const auto at = [&](std::size_t i) { return order.begin() + static_cast<std::ptrdiff_t>(i); };
  platform::ParallelFor(kPieces, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p)
      std::stable_sort(at(bounds[p]), at(bounds[p + 1]), less);
  });
  for (std::size_t width = 1; width < kPieces; width *= 2) {
    const std::size_t merges = kPieces / (2 * width);
    platform::ParallelFor(merges, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t m = begin; m < end; ++m) {
        const std::size_t first = 2 * width * m;
        std::inplace_merge(at(bounds[first]), at(bounds[first + width]),
                           at(bounds[first + 2 * width]), less);
      }
    });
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

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto r = static_cast<std::size_t>(index.row());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(index.column()));
  if (r >= rows_.size()) return {};  // the empty last row
  const ResultRow& row = Row(r);
  switch (role) {
    case Qt::DisplayRole:
      return Cell(row, index.column(), format_);
    case Qt::ToolTipRole:
      if (index.column() == kSourceName || index.column() == kDestName) {
        const std::string& text = index.column() == kSourceName ? row.sourceName : row.destName;
        if (!text.empty()) return QString::fromStdString(EscapedText(text));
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
  if (!order_.empty()) {
    for (auto i = static_cast<std::uint32_t>(order_.size()); i < rows_.size(); ++i)
      order_.push_back(i);
  }
  endInsertRows();
  if (sortColumn_ >= 0) ApplySort();
}

void ResultModel::Add(std::vector<ResultRow>&& rows) {
  if (pending_.empty()) {
    pending_.swap(rows);
    return;
  }
  pending_.insert(pending_.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
}

void ResultModel::Clear() {
  beginResetModel();
  std::vector<ResultRow>().swap(rows_);
  std::vector<std::uint32_t>().swap(order_);
  pending_.clear();
  sortColumn_ = -1;
  endResetModel();
}

void ResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumns) {
    RestoreRunOrder();
    return;
  }
  sortColumn_ = column;
  sortOrder_ = order;
  ApplySort();
}

void ResultModel::RestoreRunOrder() {
  if (sortColumn_ < 0) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> was;
  was.swap(order_);
  sortColumn_ = -1;
  QModelIndexList after;
  for (const QModelIndex& i : before) {
    const auto r = static_cast<std::size_t>(i.row());
    after << (r < was.size() ? index(static_cast<int>(was[r]), i.column()) : i);
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::ApplySort() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> rowsBefore;  // the rows_ position of each persistent index
  for (const QModelIndex& i : before) {
    const auto r = static_cast<std::size_t>(i.row());
    rowsBefore.push_back(r < rows_.size()
                             ? (order_.empty() ? static_cast<std::uint32_t>(r) : order_[r])
                             : UINT32_MAX);
  }
  if (order_.size() != rows_.size()) {
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  }
  // Stable on the run's order, so that equal values keep it in both directions.
  std::sort(order_.begin(), order_.end());
  const int column = sortColumn_;
  if (sortOrder_ == Qt::AscendingOrder) {
    StableSort(order_, [&](std::uint32_t a, std::uint32_t b) {
      return Before(rows_[a], rows_[b], column);
    });
  } else {
    StableSort(order_, [&](std::uint32_t a, std::uint32_t b) {
      return Before(rows_[b], rows_[a], column);
    });
  }
  std::vector<std::uint32_t> shownAt(rows_.size());
  for (std::size_t i = 0; i < order_.size(); ++i)
    shownAt[order_[i]] = static_cast<std::uint32_t>(i);
  QModelIndexList after;
  for (qsizetype k = 0; k < before.size(); ++k) {
    after << (rowsBefore[k] == UINT32_MAX
                  ? before[k]
                  : index(static_cast<int>(shownAt[rowsBefore[k]]), before[k].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // The view makes a cell current as soon as it gets the focus; only what the user
  // selects is marked, so the row colours stay true until then.
  if (!(option->state & QStyle::State_Selected)) option->state &= ~QStyle::State_HasFocus;
  if (index.column() != ResultModel::kSourceName && index.column() != ResultModel::kDestName)
    return;
  const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
  option->text = ShortenPath(option->text, option->rect.width() - 2 * margin, option->fontMetrics);
  option->textElideMode = Qt::ElideNone;
}

}  // namespace zw::ui
