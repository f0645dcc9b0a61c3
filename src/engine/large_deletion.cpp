#include "engine/large_deletion.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zw {

namespace {

// The folder part (up to and including the last separator) and the name.
std::pair<std::string_view, std::string_view> FolderAndName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string Counts(const LargeDeletion& deletion) {
  return std::to_string(deletion.files.size()) + " von " + std::to_string(deletion.held) +
         " Dateien";
}

}  // namespace

bool IsLargeDeletion(std::size_t deleting, std::size_t held) {
  return deleting >= kLargeDeletionFiles && 2 * deleting > held;
}

void SortByFolder(std::vector<PlannedDeletion>& files) {
  std::sort(files.begin(), files.end(), [](const PlannedDeletion& a, const PlannedDeletion& b) {
    return FolderAndName(a.path) < FolderAndName(b.path);
  });
}

std::string LargeDeletionQuestion(const LargeDeletion& deletion) {
  return "Es würden " + Counts(deletion) +
         (deletion.side == Side::Source ? " im Quellverzeichnis" : " im Zielverzeichnis") +
         " gelöscht.";
}

std::string LargeDeletionSkipped(const LargeDeletion& deletion) {
  return "Löschen übersprungen, weil " + Counts(deletion) + " gelöscht würden";
}

}  // namespace zw
