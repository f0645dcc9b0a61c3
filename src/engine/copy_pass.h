#pragma once
// What the copy pass carries from one entry to the next, for as long as the pass
// lasts: the folder it last wrote into, the copies of files with several names, the
// batch that removes the sources of moves, the workers that copy ahead, and where
// the folders written into are noted.
#include <string>

#include "engine/hard_links.h"

namespace zw {

class CopyPipeline;
class MoveBatch;
class WrittenFolders;

struct CopyPassState {
  // The target folder the transfer step last found or created, so that the files of
  // one folder cost one existence test.
  std::string knownTargetFolder;
  // The copies of source files with several names, for the pass's further names of
  // them.
  HardLinks hardLinks;
  // Where the sources of moves across file systems are collected, to be removed after
  // a sync (see MoveBatch); null: a move removes its source at once.
  MoveBatch* moveBatch = nullptr;
  // The workers that copy ahead; null: each entry copies in turn.
  CopyPipeline* pipeline = nullptr;
  // Where the folders written into are noted, to take their sources' attributes when
  // the passes end; null: not noted.
  WrittenFolders* writtenFolders = nullptr;
};

}  // namespace zw
