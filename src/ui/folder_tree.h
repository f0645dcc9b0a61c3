#pragma once
// A folder tree of the whole file system (folders only, hidden ones included,
// sorted by name): reports the path it shows selected, opens (selects and reveals) a
// path, and reloads its folder structure.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

class QFileSystemModel;

namespace zw::ui {

class FolderTree : public QTreeView {
  Q_OBJECT
 public:
  explicit FolderTree(QWidget* parent = nullptr);

  // The selected folder, empty when none is selected.
  QString SelectedPath() const;
  // Selects and reveals path; a path that is not an existing folder leaves nothing
  // selected, so a run can never fall back on a folder that happened to be selected.
  bool OpenPath(const QString& path);
  // Reads the folder structure afresh, keeping the selection and the open branches.
  void Reload();

 signals:
  // The selection moved (by the user or by OpenPath).
  void selectionMoved();
  void widthChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void InstallModel();
  void CollectExpanded(const QModelIndex& parent, QStringList& paths) const;

  static constexpr qint64 kRevealWindowMs = 3000;

  QFileSystemModel* model_ = nullptr;
  QString reveal_;  // the selected folder, kept in sight while folders load
  QElapsedTimer revealClock_;
  QTimer revealTimer_;
};

}  // namespace zw::ui
