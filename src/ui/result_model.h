#pragma once
// The rows of the result window as a table model: six columns, one coloured row per
// handled file and always one empty row at the end. Rows arrive one by one from a
// run and are handed to the views in batches, so that a run of a million files does
// no per-row layout work.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

#include "common/format_settings.h"
#include "engine/run_host.h"

namespace zw::ui {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 6;
  static constexpr int kSourceName = 0;
  static constexpr int kDestName = 3;

  using QAbstractTableModel::QAbstractTableModel;

  // The date and time formats of the two date columns.
  void SetFormat(const FormatSettings& format) { format_ = format; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Queues a row; it becomes visible with the next Flush.
  void Add(const ResultRow& row) { pending_.push_back(row); }
  // Queues rows in their order, taking them over.
  void Add(std::vector<ResultRow>&& rows);
  // Hands the queued rows to the views in one insertion.
  void Flush();
  // Removes every row (queued ones too).
  void Clear();
  bool HasPending() const { return !pending_.empty(); }
  // Rows with content, the queued ones included.
  std::size_t FilledRows() const { return rows_.size() + pending_.size(); }
  // The row shown at position i (in the sorted order when sorted).
  const ResultRow& Row(std::size_t i) const { return rows_[order_.empty() ? i : order_[i]]; }

  // Sorts the rows by column (names by their text, dates and sizes by value, a side
  // without an entry first); ties keep the run's order. The empty row stays last.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Back to the order in which the run added the rows.
  void RestoreRunOrder();
  // The column sorted by, -1 for the run's order.
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }

 private:
  void ApplySort();

  std::vector<ResultRow> rows_;  // in the run's order
  std::vector<ResultRow> pending_;
  // Positions into rows_ in the shown order; empty for the run's order.
  std::vector<std::uint32_t> order_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  FormatSettings format_ = FormatSettings::German();
};

// Paints the two name columns with their leading folders replaced by "..." to fit
// the column as it is now wide; the file name is never cut.
class ResultDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace zw::ui
