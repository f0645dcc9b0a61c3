#pragma once
// The result window "Zwilling - Ergebnis": one coloured row per file a run handled.
// Emptied and hidden at the start of every run, shown at its end; closing it only
// hides it.
#include <QWidget>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/format_settings.h"
#include "engine/run_host.h"
#include "engine/versions.h"

class QAction;
class QTableView;

namespace zw::ui {

class ResultModel;

class Tergebnisform2 : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDesignWidths[6] = {150, 100, 100, 150, 100, 100};

  explicit Tergebnisform2(QWidget* parent = nullptr);

  // Hides the window and removes all rows.
  void Resetform();
  // Adds one row; rows reach the view in batches (FlushRows, Present).
  void Eintrag(const ResultRow& row);
  // Adds rows in their order, taking them over.
  void Eintrag(std::vector<ResultRow>&& rows);
  void FlushRows();
  // Shows the window with every row added so far, nothing selected.
  void Present();
  // The formats of the date columns.
  void SetFormat(const FormatSettings& format);
  // A click on a column header: sorts by it, a second click reverses, a third brings
  // back the run's order.
  void HeaderClicked(int column);

  // The column's width before the user or a stored width changed it.
  int DesignColumnWidth(int column) const;
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  // Narrows the name columns so that every column is in sight without scrolling at
  // the window's width.
  void FitColumns();

  // The versions the last run kept, for the rows' "Alte Fassung wiederherstellen",
  // which puts them back through fs.
  void SetKeptVersions(const std::vector<KeptVersion>& kept, platform::FileSystem& fs);
  // The kept version of the row shown at position row, or null.
  const KeptVersion* KeptVersionOfRow(int row) const;
  // Puts back the kept version of the current row; a message box tells how it went.
  void RestoreCurrentRow();

  ResultModel& Model() { return *model_; }
  QTableView* Liste() const { return liste_; }
  // "Alte Fassung wiederherstellen" in the list's context menu, enabled on a row
  // whose file the run replaced or deleted.
  QAction* Wiederherstellen = nullptr;

 signals:
  // The user closed (hid) the window: time to save its position and column widths.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateRestoreAction();

  ResultModel* model_;
  QTableView* liste_;
  double scale_ = 1;
  std::vector<KeptVersion> kept_;
  std::unordered_map<std::string, std::size_t> keptByName_;  // side letter + relative path
  platform::FileSystem* fs_ = nullptr;
};

}  // namespace zw::ui
