#pragma once
// A state store in memory, for engine tests: what the runs recorded, by place, as
// plain sets and maps that a test can look into or fill beforehand.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/state_store.h"

namespace zw::test {

class MemoryStateStore : public StateStore {
 public:
  using Place = std::pair<std::string, std::string>;  // identity, folder
  struct Destination {
    std::set<std::string> held;         // found or copied there
    std::set<std::string> unconfirmed;  // of held, copies no scan has found yet
    std::optional<PathSetFingerprint> fingerprint;
  };

  std::map<Place, Destination> destinations;
  std::map<Place, std::map<std::string, platform::FileStamp>> sources;
  int runsOpened = 0;
  int writes = 0;
  int heldRecords = 0;         // RecordHeld and RecordCopied calls, over all writes
  std::error_code writeError;  // what each write fails with, taking nothing; none: writes work

  std::unique_ptr<RunMemory> OpenRun(const platform::FileSystemPlace& source,
                                     const platform::FileSystemPlace& dest) override;
  std::string Location() const override { return "/state/zwilling/state.db"; }

  // The paths recorded for the destination whose folder (below its file system's
  // root) ends in folderSuffix; empty when there is none.
  std::set<std::string> HeldAt(const std::string& folderSuffix) const;
  // Of those, the copies no scan has confirmed yet.
  std::set<std::string> UnconfirmedAt(const std::string& folderSuffix) const;
  // The stamps recorded for the source whose folder ends in folderSuffix.
  std::map<std::string, platform::FileStamp> StampsAt(const std::string& folderSuffix) const;
};

}  // namespace zw::test
