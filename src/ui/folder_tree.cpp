#include "ui/folder_tree.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QResizeEvent>

#include "ui/ui_hooks.h"

namespace zw::ui {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setEditTriggers(NoEditTriggers);
  setDragDropMode(NoDragDrop);
  setSelectionMode(SingleSelection);
  setUniformRowHeights(true);
  setSortingEnabled(true);
  // The selection stays visible when the tree loses the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
  revealTimer_.setSingleShot(true);
  revealTimer_.setInterval(30);
  connect(&revealTimer_, &QTimer::timeout, this, [this] {
    const QModelIndex index = model_->index(reveal_);
    if (index.isValid()) scrollTo(index, PositionAtCenter);
  });
  InstallModel();
  // Start at the home folder, revealed but not selected: a run needs a deliberate choice.
  // The folders load in the background, so it is revealed again as they come in.
  const QModelIndex home = model_->index(QDir::homePath());
  if (home.isValid()) {
    scrollTo(home);
    reveal_ = QDir::homePath();
    revealClock_.start();
  }
}

// The models go first: they use the icons, a member that would go before them.
FolderTree::~FolderTree() {
  for (QFileSystemModel* model : findChildren<QFileSystemModel*>(Qt::FindDirectChildrenOnly))
    delete model;
}

void FolderTree::InstallModel() {
  auto* model = new QFileSystemModel(this);
  model->setIconProvider(&icons_);
  model->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
  model->setReadOnly(true);
  model->setRootPath(QStringLiteral("/"));
  QFileSystemModel* old = model_;
  QItemSelectionModel* oldSelection = selectionModel();
  model_ = model;
  setModel(model);
  // The view leaves the old selection model alive; it would report the old model's
  // end as a selection change, which ends the path a job set.
  if (oldSelection) {
    oldSelection->disconnect(this);
    oldSelection->deleteLater();
  }
  for (int c = 1; c < model->columnCount(); ++c) hideColumn(c);
  sortByColumn(0, Qt::AscendingOrder);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // The model's own re-sorting moves the selection too; only the user's choice
    // (or OpenPath) ends the path a job set.
    if (userSelecting_) jobPath_ = QString();
    reveal_ = SelectedPath();
    revealClock_.start();
    emit selectionMoved();
  });
  // Folders are read and sorted in the background; rows that come in above the
  // selection push it out of sight, so it is brought back once they have settled.
  const auto keepInSight = [this] {
    if (!reveal_.isEmpty() && revealClock_.elapsed() <= kRevealWindowMs) revealTimer_.start();
  };
  connect(model, &QFileSystemModel::directoryLoaded, this, keepInSight);
  connect(model, &QAbstractItemModel::layoutChanged, this, keepInSight);
  connect(model, &QAbstractItemModel::rowsInserted, this, keepInSight);
  if (old) old->deleteLater();
}

QString FolderTree::SelectedPath() const {
  return jobPath_.isNull() ? HighlightedPath() : jobPath_;
}

void FolderTree::SetSelectedPath(const QString& path) {
  jobPath_ = path.isNull() ? QStringLiteral("") : path;
  emit selectionMoved();
}

QString FolderTree::HighlightedPath() const {
  const QModelIndexList selected = selectionModel()->selectedRows(0);
  if (selected.isEmpty()) return {};
  return model_->filePath(selected.first());
}

bool FolderTree::OpenPath(const QString& path) {
  const QFileInfo info(path);
  const QModelIndex index = (!path.isEmpty() && info.isDir())
                                ? model_->index(QDir::cleanPath(info.absoluteFilePath()))
                                : QModelIndex();
  if (!index.isValid()) {
    if (!jobPath_.isNull() && path == jobPath_) return false;
    jobPath_ = QString();
    clearSelection();
    setCurrentIndex(QModelIndex());
    return false;
  }
  jobPath_ = QString();
  setCurrentIndex(index);             // selects it as well
  scrollTo(index, PositionAtCenter);  // expands its parents
  return true;
}

void FolderTree::CollectExpanded(const QModelIndex& parent, QStringList& paths) const {
  const int rows = model_->rowCount(parent);
  for (int r = 0; r < rows; ++r) {
    const QModelIndex child = model_->index(r, 0, parent);
    if (!isExpanded(child)) continue;
    paths << model_->filePath(child);
    CollectExpanded(child, paths);
  }
}

void FolderTree::Reload() {
  const QString selected = HighlightedPath();
  const QString jobPath = jobPath_;
  QStringList expanded;
  CollectExpanded(QModelIndex(), expanded);
  InstallModel();
  for (const QString& path : expanded) {
    const QModelIndex index = model_->index(path);
    if (index.isValid()) expand(index);
  }
  if (!selected.isEmpty()) OpenPath(selected);
  jobPath_ = jobPath;
}

// A selected folder that vanishes (a stick pulled out, a folder removed or renamed)
// stays the selected path, with nothing highlighted: the view would otherwise move the
// highlight to a neighbouring folder, which a run would then take instead. The next run
// finds the path missing and says so, or creates the destination.
void FolderTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  const auto removed = [&](QModelIndex i) {
    for (; i.isValid(); i = i.parent())
      if (i.parent() == parent && i.row() >= start && i.row() <= end) return true;
    return false;
  };
  const QModelIndexList selected = selectionModel()->selectedRows(0);
  const bool selectionGoes = !selected.isEmpty() && removed(selected.first());
  if (selectionGoes || removed(currentIndex())) {
    if (selectionGoes && jobPath_.isNull()) jobPath_ = model_->filePath(selected.first());
    const bool user = userSelecting_;
    userSelecting_ = false;  // not the user's choice: the path stays
    if (selectionGoes) clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    userSelecting_ = user;
  }
  QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
  userSelecting_ = true;
  QTreeView::mousePressEvent(event);
  userSelecting_ = false;
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  userSelecting_ = true;
  QTreeView::keyPressEvent(event);
  userSelecting_ = false;
}

void FolderTree::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex at = indexAt(event->pos());
  const QString parent = at.isValid() ? model_->filePath(at) : SelectedPath();
  if (parent.isEmpty()) return;
  QMenu menu(this);
  QAction* create = menu.addAction(QStringLiteral("Neuer Ordner…"));
  if (menu.exec(event->globalPos()) == create) NewFolder(parent);
}

bool FolderTree::NewFolder(const QString& parent) {
  const QString name = Hooks().askText(this, QStringLiteral("Neuer Ordner"),
                                       QStringLiteral("Name des neuen Ordners in %1:").arg(parent));
  if (name.isEmpty()) return false;
  // One folder directly inside parent: a name must not lead anywhere else.
  if (name == QStringLiteral(".") || name == QStringLiteral("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("\"%1\" ist kein gültiger Ordnername.").arg(name));
    return false;
  }
  const QString path = QDir(parent).filePath(name);
  if (!QDir(parent).mkdir(name)) {
    ShowMessage(this, MessageKind::Error,
                QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(path));
    return false;
  }
  OpenPath(path);
  return true;
}

void FolderTree::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  // A hidden view has no scroll range yet, so what it was to reveal is brought into
  // sight once it is shown, and kept there while the folders load.
  if (!reveal_.isEmpty()) {
    revealClock_.start();
    revealTimer_.start();
  }
}

void FolderTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) emit widthChanged();
}

}  // namespace zw::ui
