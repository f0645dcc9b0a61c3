#include "engine/run_outcome.h"

#include <utility>

namespace zw {

std::vector<std::string> RunOutcome::ProblemLines() const {
  std::vector<std::string> lines;
  if (!skippedBackup.empty()) lines.push_back(skippedBackup);
  if (!skippedCopy.empty()) lines.push_back("Kopieren: " + skippedCopy);
  for (const std::string& notice : skippedDeletions) lines.push_back(notice);
  for (const std::string& path : failedClearings)
    lines.push_back("Löschen von " + path + " scheiterte");
  for (const std::string& folder : unreadableFolders)
    lines.push_back("Ordner konnte nicht gelesen werden: " + folder);
  for (std::string& line : NotStoredLines()) lines.push_back(std::move(line));
  if (fehler > 0) lines.push_back(std::to_string(fehler) + " Fehler");
  return lines;
}

std::vector<std::string> RunOutcome::NotStoredLines() const {
  std::vector<std::string> lines;
  for (const std::string* line : {&backupNumberNotStored, &stateNotWritten})
    if (!line->empty()) lines.push_back(*line);
  return lines;
}

}  // namespace zw
