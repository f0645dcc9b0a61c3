#pragma once
// A folder tree of the whole file system (folders only, hidden ones included,
// sorted by name): reports the path it shows selected, opens (selects and reveals) a
// path, and reloads its folder structure.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include "ui/folder_icons.h"

class QFileSystemModel;

namespace zw::ui {

class FolderTree : public QTreeView {
  Q_OBJECT
 public:
  explicit FolderTree(QWidget* parent = nullptr);
  ~FolderTree() override;

  // The selected folder, empty when none is selected: the path a job set, or else the
  // highlighted folder.
  QString SelectedPath() const;
  // Takes path as the selected path without moving the highlighted node, as loading a
  // job does; the path need not exist yet. A click or OpenPath ends it.
  void SetSelectedPath(const QString& path);
  // Selects and reveals path; a path that is not an existing folder leaves nothing
  // selected, so a run can never fall back on a folder that happened to be selected.
  bool OpenPath(const QString& path);
  // Opening the path a job set while it is not (yet) a folder keeps it the selected path.
  // Reads the folder structure afresh, keeping the selection and the open branches.
  void Reload();
  // Asks for a name and makes a new folder of that name inside parent, then selects
  // it; false when cancelled or it could not be made (said in a message box).
  bool NewFolder(const QString& parent);

 signals:
  // The selection moved (by the user or by OpenPath).
  void selectionMoved();
  void widthChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

 private:
  void InstallModel();
  void CollectExpanded(const QModelIndex& parent, QStringList& paths) const;
  QString HighlightedPath() const;

  static constexpr qint64 kRevealWindowMs = 3000;

  FolderIcons icons_;  // outlives the models that use it
  QFileSystemModel* model_ = nullptr;
  bool userSelecting_ = false;  // inside a click or key press of the user
  QString jobPath_;             // set by SetSelectedPath; null when the highlight is the selection
  QString reveal_;              // the selected folder, kept in sight while folders load
  QElapsedTimer revealClock_;
  QTimer revealTimer_;
};

}  // namespace zw::ui
