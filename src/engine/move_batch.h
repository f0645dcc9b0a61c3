#pragma once
// The sources of a run's moves across file systems, removed in batches: a move copies
// the file and gives the copy its name, the source stays until one sync of the
// destination's file system has put the batch's copies on disk, and is removed then.
// A power cut or a crash before that leaves a file on both sides, never on neither.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/platform/file_system.h"

namespace zw {

struct RunContext;

class MoveBatch {
 public:
  // Collects the moves of one copy pass of the run in ctx, which hands it to its
  // transfers (CopyPassState::moveBatch).
  explicit MoveBatch(RunContext& ctx) : ctx_(ctx) {}
  // Sources not yet removed stay where they are (an error escaping the pass).
  ~MoveBatch() = default;
  MoveBatch(const MoveBatch&) = delete;
  MoveBatch& operator=(const MoveBatch&) = delete;

  // The source of source entry j, moved as described and size bytes large.
  void Add(platform::MovedSource moved, std::size_t j, std::int64_t size);
  // Carries the batch out when it holds the files or bytes the run context allows
  // (moveBatchFiles, moveBatchBytes).
  void CarryOutIfFull();
  // Syncs the destination's file system once and removes the sources. A failed sync
  // removes none; each source that stays is reported (a log line, a failed row,
  // Fehler counted), as a removal that fails on its own is.
  void CarryOut();

 private:
  struct Entry {
    platform::MovedSource moved;
    std::size_t j;
  };

  RunContext& ctx_;
  std::vector<Entry> entries_;
  std::int64_t bytes_ = 0;
};

}  // namespace zw
