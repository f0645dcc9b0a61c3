#pragma once
// "Alte Fassungen": the versions kept in a folder's .zwilling-versionen, run by run
// (newest first) with their files as a tree; the chosen files, or every file of a
// chosen folder, go back to their places. What a restore replaces is kept first.
#include <QDialog>
#include <string>
#include <vector>

#include "common/format_settings.h"
#include "common/platform/file_system.h"
#include "engine/versions.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace zw::ui {

class VersionsDialog : public QDialog {
  Q_OBJECT
 public:
  VersionsDialog(platform::FileSystem& fs, std::string root, const FormatSettings& format,
                 QWidget* parent = nullptr);

  // Reads the versions folder again.
  void Reload();
  // The files (relative to the run folder) the selection of the tree stands for.
  std::vector<std::string> ChosenFiles() const;
  // Asks, then restores the chosen files of the chosen run.
  void RestoreChosen();

  QLabel* Ordner = nullptr;
  QListWidget* Laeufe = nullptr;
  QTreeWidget* Dateien = nullptr;
  QPushButton* Wiederherstellen = nullptr;
  QPushButton* Schliessen = nullptr;

 private:
  void ShowRun(int row);

  platform::FileSystem& fs_;
  std::string root_;
  FormatSettings format_;
  std::vector<VersionRun> runs_;
};

// Opens the dialog for the versions kept in root.
void ShowVersions(QWidget* parent, platform::FileSystem& fs, const std::string& root,
                  const FormatSettings& format);

}  // namespace zw::ui
