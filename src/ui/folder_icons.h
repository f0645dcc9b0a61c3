#pragma once
// The icons and type names of the folder trees, chosen by the kind of entry alone.
// The default provider asks the MIME database for every entry the model reads, files
// among them though the trees show folders only: on the window's thread, a folder of
// thousands of files then stalls the window each time the trees are read afresh.
#include <QFileIconProvider>
#include <QIcon>
#include <QString>

namespace zw::ui {

class FolderIcons : public QFileIconProvider {
 public:
  FolderIcons();
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

 private:
  QIcon folder_, file_, drive_;  // looked up once, not for every entry
};

}  // namespace zw::ui
