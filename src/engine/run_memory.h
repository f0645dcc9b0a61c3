#pragma once
// A run's use of the state store: opened after the scans, it lends the source the
// archive states kept in the store and tells the source deletion pass what the
// destination once held; at the end of a real run it records, in one write, what the
// destination holds now, what the run deleted and the archive resets it kept there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/platform/file_system.h"
#include "engine/run_host.h"
#include "engine/state_store.h"

namespace zw {

struct RunContext;

struct RunMemoryState {
  std::shared_ptr<RunMemory> memory;  // null: the run knows nothing
  // The destination's history does not count: its folder is a backup folder, emptied
  // by every real run.
  bool historyVoid = false;
  std::size_t destScanned = 0;               // destination entries the scan found
  std::vector<std::uint32_t> failedCopies;   // destination entries of failed copies
  std::vector<std::uint32_t> deletedSource;  // entries the deletion passes deleted
  std::vector<std::uint32_t> deletedDest;
  struct KeptStamp {
    std::uint32_t entry;
    platform::FileStamp stamp;
  };
  std::vector<KeptStamp> keptStamps;        // archive resets the store keeps
  std::vector<std::string> vanishedStamps;  // stamps of files the source no longer has
};

// Opens the run's memory after the scans, and clears the archive bit of every source
// file whose stamp in the store still describes it.
void OpenRunMemory(RunContext& ctx);

// Whether the destination once held the source entry's path, so that its absence
// there now is a deletion made on the destination side. Never without a store.
bool DestinationOnceHeld(const RunContext& ctx, std::size_t sourceEntry);

// After the archive reset of a copied source failed with error: when the file system
// cannot keep the bit (no user attributes, read-only), keeps the reset in the store
// instead and returns true, provided the source is still the version copied (where
// known).
bool KeepArchiveResetInStore(RunContext& ctx, std::size_t sourceEntry, const std::string& source,
                             std::error_code error, const platform::CopiedVersion& copied);

// The copy behind the last appended destination entry failed: the destination does
// not hold it.
void NoteFailedCopy(RunContext& ctx);
// A deletion pass deleted entry i of side.
void NoteDeletion(RunContext& ctx, Side side, std::size_t i);

// At the end of a real run: writes what it did into the store, then forgets the run.
// Returns, and logs, the line telling why the write failed; empty when it did not.
std::string RecordRun(RunContext& ctx, bool realRun);

// The fingerprint term of one path.
std::uint64_t PathHash(std::string_view path);

}  // namespace zw
