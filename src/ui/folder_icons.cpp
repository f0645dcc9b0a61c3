#include "ui/folder_icons.h"

#include <QFileInfo>

namespace zw::ui {

FolderIcons::FolderIcons()
    : folder_(QFileIconProvider::icon(Folder)),
      file_(QFileIconProvider::icon(File)),
      drive_(QFileIconProvider::icon(Drive)) {}

QIcon FolderIcons::icon(const QFileInfo& info) const {
  if (info.isRoot()) return drive_;
  return info.isDir() ? folder_ : file_;
}

QString FolderIcons::type(const QFileInfo& info) const {
  return info.isDir() ? QStringLiteral("Ordner") : QStringLiteral("Datei");
}

}  // namespace zw::ui
