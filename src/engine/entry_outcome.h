#pragma once
// What carrying out (or, in a test run, reporting) one entry of a pass did, as facts.
// The steps act and fill these in; the log lines, the result row and the counters are
// made from them in one place (engine/outcome_report.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "engine/run_host.h"
#include "engine/versions.h"

namespace zw {

enum class TransferAction : std::uint8_t {
  WouldCopy,  // a test run: reported only
  Copy,
  Move,
};

// What became of the source's archive bit after its copy.
enum class ArchiveReset : std::uint8_t {
  NotReset,     // not asked for, a move, a link, or the copy or its respelling failed
  Failed,       // archiveError says why
  Written,      // the bit is cleared on the source
  KeptInStore,  // the source cannot keep it: the state store holds the reset
  // Written from the copied version, but the source changed since its copy and has
  // the bit set (looked at only when the detailed log is on).
  SourceChanged,
};

// The transfer of one source entry.
struct TransferOutcome {
  std::size_t entry = 0;
  TransferAction action = TransferAction::WouldCopy;
  // Not copied: its name differs only in case from this earlier source entry's.
  std::int64_t caseTwin = -1;
  // Full paths as the log names them; target is where the copy ended up.
  std::string source, target;
  bool done = false;            // the copy or move succeeded
  std::error_code folderError;  // the target folder could not be made
  std::error_code copyError;    // why the copy or move failed
  SettledVersion version;       // the replaced target's old version
  std::error_code respellingError;
  ArchiveReset archive = ArchiveReset::NotReset;
  std::error_code archiveError;
  std::uint32_t resetAttributes = 0;   // written to the source
  std::uint32_t targetAttributes = 0;  // the copy's, as the source's were scanned
};

enum class DeletionResult : std::uint8_t {
  WouldDelete,  // a test run: reported only
  Deleted,
  Failed,         // error says why
  KeptNeverHeld,  // a source orphan the destination never held
};

// One entry of a deletion pass.
struct DeletionOutcome {
  Side side = Side::Dest;
  std::size_t entry = 0;
  DeletionResult result = DeletionResult::WouldDelete;
  std::string path;  // full path; empty for an entry kept
  std::error_code error;
  SettledVersion version;  // the deleted file's old version
};

}  // namespace zw
