#pragma once
// The folders a real run wrote into take the mode, ACLs, owner and times of their
// source folders, as cp -a gives them, once their content is done: each entry made in
// a folder moves its time, and a folder without write permission would refuse the
// entries still to come.
#include <string_view>

namespace zw {

struct RunContext;

// Notes that the copy pass wrote into the destination folder destFolder (relative to
// the destination root, ending in "/"), the copy of the source folder sourceFolder
// (relative to the source root); its parents up to the roots count as written too
// (a folder made in them moved their times).
void NoteFolderWritten(RunContext& ctx, std::string_view sourceFolder, std::string_view destFolder);

// Gives every folder noted since the start of the run its source folder's attributes,
// the deepest first, so that setting a folder's time comes after everything made in
// it. A folder whose attributes cannot be set is named in the log.
void CarryFolderAttributes(RunContext& ctx);

}  // namespace zw
