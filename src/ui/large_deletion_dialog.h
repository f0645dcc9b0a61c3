#pragma once
// The question before a deletion pass that would delete most of its side: how many
// of how many files, the list of their paths and sizes, and the buttons "Löschen"
// and "Nicht löschen" (the default, also Escape and closing the window).
#include <QDialog>

#include "engine/large_deletion.h"

class QLabel;
class QPushButton;
class QTableView;

namespace zw::ui {

class LargeDeletionDialog : public QDialog {
  Q_OBJECT
 public:
  LargeDeletionDialog(const LargeDeletion& deletion, QWidget* parent = nullptr);

  QLabel* Question = nullptr;
  QTableView* Files = nullptr;
  QPushButton* Loeschen = nullptr;
  QPushButton* NichtLoeschen = nullptr;
};

// Shows the dialog modally; true when the user chose "Löschen".
bool AskLargeDeletion(QWidget* parent, const LargeDeletion& deletion);

}  // namespace zw::ui
