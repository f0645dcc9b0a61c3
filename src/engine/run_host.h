#pragma once
// What a run asks of whoever hosts it: the main window's status bar, caption and
// cursor, the result window, error messages, the two folder trees, and the polling
// point where pending events are processed (the only place where an abort command
// can get in). The engine never calls a user interface directly; the GUI, the
// headless batch and the tests each implement this.
#include <cstdint>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "engine/folder_trees.h"
#include "engine/large_deletion.h"
#include "engine/row_color.h"

namespace zw {

enum class CursorShape : std::uint8_t { Default, Hourglass };

// One row of the result window: full relative names (the view shortens them), and
// each side's size and last-write time as the table entry holds them; a side without
// an entry has the size kNoEntry (shown as "-" in both its columns). The view formats
// the numbers, so a million rows do not carry a million date texts.
struct ResultRow {
  static constexpr std::int64_t kNoEntry = -1;
  std::string sourceName, destName;
  std::int64_t sourceSize = kNoEntry, destSize = kNoEntry;
  DateTime sourceDate = 0, destDate = 0;
  RowColor color = RowColor::RowUntouched;
};

class RunHost : public FolderTrees {
 public:
  // Status bar "Aktion": three panels.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  // Empties every panel and gives each a third of the main window's width.
  virtual void ResetStatusPanels() = 0;
  virtual void SetStatusColor(Rgb color) = 0;
  // Progress of the copy pass: entry done of total; total 0 hides it.
  virtual void SetProgress(std::uint64_t done, std::uint64_t total) {}

  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetCursor(CursorShape shape) = 0;

  // Processes pending events; an abort command may run inside.
  virtual void ProcessEvents() = 0;

  // A modal error message box.
  virtual void ShowError(const std::string& message) = 0;

  // Asks whether a real run's deletion pass that would delete most of its side may
  // go ahead; false skips the pass. Nobody to ask means false.
  virtual bool ConfirmLargeDeletion(const LargeDeletion& deletion) = 0;

  // Result window.
  virtual void ResetResults() = 0;  // hide and remove all rows
  virtual void AddResultRow(ResultRow row) = 0;
  // Several rows in their order, handed over to be kept: a host that stores rows moves
  // them instead of copying each one.
  virtual void AddResultRows(std::vector<ResultRow>&& rows) {
    for (ResultRow& row : rows) AddResultRow(std::move(row));
  }
  virtual void SetResultCaption(const std::string& caption) = 0;
  virtual void ShowResults() = 0;

  // Folder trees (the selected paths: FolderTrees): reloading the folder structure.
  virtual void ReloadTree(Side side) = 0;
};

}  // namespace zw
