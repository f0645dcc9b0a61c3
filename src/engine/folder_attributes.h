#pragma once
// The folders a real run wrote into take the mode, ACLs, owner and times of their
// source folders, as cp -a gives them, once their content is done: each entry made in
// a folder moves its time, and a folder without write permission would refuse the
// entries still to come.
#include <string>
#include <string_view>
#include <unordered_map>

namespace zw {

struct RunContext;

// The destination folders a run wrote into, with their source folders.
class WrittenFolders {
 public:
  // Notes that the copy pass wrote into the destination folder destFolder (relative to
  // the destination root, ending in "/"), the copy of the source folder sourceFolder
  // (relative to the source root); its parents up to the roots count as written too
  // (a folder made in them moved their times).
  void Note(std::string_view sourceFolder, std::string_view destFolder);

  // Gives every folder noted so far its source folder's attributes, the deepest
  // first, so that setting a folder's time comes after everything made in it, and
  // forgets them. A folder whose attributes cannot be set is named in the log.
  void CarryAttributes(RunContext& ctx);

 private:
  std::unordered_map<std::string, std::string> folders_;  // destination -> source
};

}  // namespace zw
