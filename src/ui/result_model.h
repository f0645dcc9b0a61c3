#pragma once
// The rows of the result window as a table model: six columns, one coloured row per
// handled file and always one empty row at the end. Rows arrive one by one from a
// run and are handed to the views in batches, so that a run of a million files does
// no per-row layout work.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "engine/run_host.h"

namespace zw::ui {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 6;
  static constexpr int kSourceName = 0;
  static constexpr int kDestName = 3;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Queues a row; it becomes visible with the next Flush.
  void Add(const ResultRow& row) { pending_.push_back(row); }
  // Hands the queued rows to the views in one insertion.
  void Flush();
  // Removes every row (queued ones too).
  void Clear();
  bool HasPending() const { return !pending_.empty(); }
  // Rows with content, the queued ones included.
  std::size_t FilledRows() const { return rows_.size() + pending_.size(); }
  const ResultRow& Row(std::size_t i) const { return rows_[i]; }

 private:
  std::vector<ResultRow> rows_;
  std::vector<ResultRow> pending_;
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
