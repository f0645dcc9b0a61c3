#pragma once
// The path field above a folder tree: type a path and press Enter, or pick the home
// folder, a mounted volume, a network drive letter or "/" from its list, and the tree
// opens it. It shows the tree's selected path.
#include <QComboBox>

namespace zw::ui {

class FolderTree;

class PlaceField : public QComboBox {
  Q_OBJECT
 public:
  PlaceField(FolderTree* tree, QWidget* parent);

  // Reads the volumes afresh (also each time the list is opened).
  void RefreshPlaces();
  // Opens path in the tree; a path that is no folder is reported and changes nothing.
  bool Go(const QString& path);

  void showPopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowSelected();

  FolderTree* tree_;
};

}  // namespace zw::ui
