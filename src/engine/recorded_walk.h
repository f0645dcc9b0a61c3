#pragma once
// The walk of one tree into a recording, on the calling thread alone or with helper
// threads that enumerate whole folders at once. Either way the recording holds
// exactly what the sequential walk gives, in its order.
#include <cstddef>
#include <string>
#include <vector>

#include "common/platform/file_system.h"
#include "engine/scan.h"

namespace zw {

class TreeRecording;

// Walks folder (not empty) into recording as WalkTree visits it: per folder
// BeginFolder and its files in enumeration order (symbolic links with
// platform::kReparsePoint; FIFOs, sockets and devices left out), then each subfolder,
// in the order found, with everything below it. Folders that could not be read are
// appended to unreadable, when given, in that order too. Does not finish the
// recording; an exception of the file system is passed on once everything before it
// is recorded. A cancelled recording stops the walk early, a stop signal ends it as
// Incomplete.
// helpers: threads that enumerate folders besides the caller; 0 walks with WalkTree.
// With helpers, fs must support concurrent calls. Helpers start on no further folder
// while the folders they have enumerated ahead of the recording hold aheadBytes or
// more (a single folder is always enumerated whole).
inline constexpr std::size_t kWalkAheadBytes = std::size_t{4} << 20;
WalkOutcome RecordWalk(platform::FileSystem& fs, const std::string& folder,
                       platform::DosBits dosBits, unsigned helpers, TreeRecording& recording,
                       std::vector<std::string>* unreadable,
                       std::size_t aheadBytes = kWalkAheadBytes);

// The helpers each of two trees walked at once gets, from the processors this
// process may use.
unsigned WalkHelpersPerTree();

}  // namespace zw
