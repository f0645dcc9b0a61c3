#pragma once
// A deletion pass that would empty most of its side: what it would delete, the
// test that makes it large, and the texts that ask about it and report it skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/folder_trees.h"

namespace zw {

// One file the pass would delete: its full path and its size as the scan found it.
struct PlannedDeletion {
  std::string path;
  std::int64_t size = 0;
};

struct LargeDeletion {
  Side side = Side::Dest;
  std::size_t held = 0;                // the files of the side
  std::vector<PlannedDeletion> files;  // those it would delete, sorted by folder
};

inline constexpr std::size_t kLargeDeletionFiles = 10;

// At least kLargeDeletionFiles files, and more than half of those the side holds.
bool IsLargeDeletion(std::size_t deleting, std::size_t held);

// Sorts by folder, then by name within a folder (a folder's files before its
// subfolders' files).
void SortByFolder(std::vector<PlannedDeletion>& files);

// "Es würden N von M Dateien im Zielverzeichnis gelöscht."
std::string LargeDeletionQuestion(const LargeDeletion& deletion);
// "Löschen übersprungen, weil N von M Dateien gelöscht würden"
std::string LargeDeletionSkipped(const LargeDeletion& deletion);

}  // namespace zw
