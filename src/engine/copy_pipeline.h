#pragma once
// Copies of a real copy run written ahead by a few worker threads while the copy
// pass is still at earlier entries: the log, the rows and the counters come in the
// order and with the results of a run that copies one file after another, and so
// does the tree at the end, also after an abort. A prepared copy is only a head start
// for the copy the entry makes; the entry decides as always. The prefetcher decides
// which copy is made when (copy_prefetcher.h); what is made of it, published ahead
// or only prepared, and its undoing are the publisher's (copy_publisher.h).
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "common/platform/copy_preparation.h"
#include "common/platform/file_system.h"
#include "engine/copy_prefetcher.h"
#include "engine/copy_publisher.h"

namespace zw {

struct RunContext;

class CopyPipeline {
 public:
  // Whether a pass may copy ahead: a real run that copies (a move changes the source
  // tree under later entries), over a file system that takes concurrent calls and
  // prepares copies, with neither root inside the other (a copy would then change a
  // later entry's source), and at least one worker.
  static bool Applies(const RunContext& ctx, bool realRun);
  // The workers a run uses: RunContext::copyWorkers, or chosen from the processors.
  static unsigned WorkerCount(const RunContext& ctx);

  CopyPipeline(RunContext& ctx, unsigned workers);
  // Drops every copy not taken (nothing of it becomes visible) and joins the workers.
  ~CopyPipeline();
  CopyPipeline(const CopyPipeline&) = delete;
  CopyPipeline& operator=(const CopyPipeline&) = delete;

  // Before the pass handles entry j: drops what was prepared for earlier entries and
  // not taken, and queues the entries ahead that would be copied as things stand.
  void Advance(std::size_t j);
  // Whether entry j's copy from src to dst is in place already, published ahead, of
  // the source as it is now; the entry then takes it as its copy. Waits for a
  // preparation under way; one not begun is called off.
  struct Published {
    bool done = false;
    // The source's archive bit was reset with it: tried, and with this result.
    bool archiveResetTried = false;
    std::error_code archiveReset;
  };
  Published TakePublished(std::size_t j, const std::string& src, const std::string& dst);
  // The copy of entry j from src to dst: commits what was prepared for exactly these
  // paths, or copies; a read-only target is handled as ifReadOnly says. copied
  // receives the version of the source copied. What making the copy ahead threw is
  // thrown here, once what it published is taken back.
  std::error_code Copy(std::size_t j, const std::string& src, const std::string& dst,
                       platform::IfReadOnly ifReadOnly, platform::CopiedVersion& copied);
  // The pass uses folder (ending in "/") for an entry of its own: the folder and its
  // ancestors are the pass's, never taken back with copies published ahead.
  void ClaimFolder(const std::string& folder);

 private:
  // Whether entry k is copied ahead, and how (fills copy.asked).
  bool Offer(std::size_t k, AheadCopy& copy) const;
  // Entry j's copy made ahead, held by the pass or handed over now; false when there
  // is none.
  bool Take(std::size_t j, AheadCopy& copy);
  // Lets go of the copy the pass holds, if any.
  void LetGoHeld();

  RunContext& ctx_;
  platform::CopyPreparation& preparation_;
  CopyPublisher publisher_;
  CopyPrefetcher prefetcher_;  // after the publisher: lets go through it at the end
  // A copy the pass took for its entry (heldIndex_) and has not used yet.
  std::optional<AheadCopy> held_;
  std::size_t heldIndex_ = 0;
};

}  // namespace zw
