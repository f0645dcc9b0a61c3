#include "engine/run_outcome.h"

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
  if (!backupNumberNotStored.empty()) lines.push_back(backupNumberNotStored);
  if (!stateNotWritten.empty()) lines.push_back(stateNotWritten);
  if (fehler > 0) lines.push_back(std::to_string(fehler) + " Fehler");
  return lines;
}

}  // namespace zw
