#pragma once
// What a folder holds, entry by entry, for tests that must show that a run left a
// tree alone (or changed only what it should), and the removal of trees that are
// too deep for path-based removal.
#include <map>
#include <string>

namespace zw::test {

// Every entry below root (relative path, "/" separated, folders with a trailing
// "/") with its kind, permission bits and modification time, the content of a
// regular file and the target of a link. Links are not followed.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot SnapshotTree(const std::string& root);

// Removes folder and everything below it at any depth and path length, working
// from folder descriptors; links are removed, never followed. True when it is gone.
bool RemoveTreeDeep(const std::string& folder);

}  // namespace zw::test
