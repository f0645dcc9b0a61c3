#pragma once
// The two folder trees of the main window as far as a job's paths concern them:
// the run reads and opens the selected paths, loading and saving jobs and the
// window's last paths go through the same calls. Implemented by every run host.
#include <cstdint>
#include <string>

namespace zw {

enum class Side : std::uint8_t { Source, Dest };

class FolderTrees {
 public:
  virtual ~FolderTrees() = default;

  // The tree's selected path, empty when none is selected.
  virtual std::string SelectedPath(Side side) = 0;
  // Selects path and reveals it.
  virtual void OpenPath(Side side, const std::string& path) = 0;
  // Takes path as the tree's selected path without moving its highlighted node, as
  // loading a job does; by default the same as OpenPath.
  virtual void SetSelectedPath(Side side, const std::string& path) { OpenPath(side, path); }
};

}  // namespace zw
