#include "ui/place_field.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/folder_tree.h"
#include "ui/ui_hooks.h"

namespace zw::ui {

PlaceField::PlaceField(FolderTree* tree, QWidget* parent) : QComboBox(parent), tree_(tree) {
  setEditable(true);
  setInsertPolicy(NoInsert);
  setSizeAdjustPolicy(AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
  lineEdit()->setPlaceholderText(QStringLiteral("Pfad eingeben oder Laufwerk wählen"));
  setToolTip(QStringLiteral("Pfad eingeben (Enter öffnet ihn) oder ein Laufwerk wählen"));
  RefreshPlaces();
  ShowSelected();
  connect(this, &QComboBox::activated, this, [this](int index) { Go(itemData(index).toString()); });
  connect(tree_, &FolderTree::selectionMoved, this, &PlaceField::ShowSelected);
}

void PlaceField::RefreshPlaces() {
  const QString text = currentText();
  clear();
  for (const platform::Volume& volume : platform::ListVolumes(Hooks().volumeSources())) {
    const QString path = QString::fromStdString(volume.path);
    const QString label = QString::fromStdString(volume.label);
    addItem(label == path ? label : QStringLiteral("%1 (%2)").arg(label, path), path);
  }
  setCurrentIndex(-1);
  setEditText(text);
}

void PlaceField::keyPressEvent(QKeyEvent* event) {
  // Enter opens the typed path; it must not reach the window, where it starts a test run.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    const QString text = currentText().trimmed();
    const int index = findText(text);
    Go(index >= 0 ? itemData(index).toString() : text);
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void PlaceField::showPopup() {
  RefreshPlaces();
  QComboBox::showPopup();
}

bool PlaceField::Go(const QString& typed) {
  QString path = typed.trimmed();
  if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
    path = QDir::homePath() + path.mid(1);
  if (path.isEmpty()) return false;
  if (!QFileInfo(path).isDir()) {
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("Der Ordner %1 wurde nicht gefunden.").arg(path));
    return false;
  }
  tree_->OpenPath(path);
  tree_->setFocus();
  return true;
}

void PlaceField::ShowSelected() {
  if (!lineEdit()->hasFocus()) setEditText(tree_->SelectedPath());
}

}  // namespace zw::ui
