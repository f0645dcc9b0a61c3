#pragma once
// What a run decides before it acts: for each source entry the rules' decision with
// its reason, and for each deletion pass the entries it deletes. A real run carries a
// plan out, a test run reports it; both make the same plan by construction.
//
// The copy pass decides entry by entry, as it reaches each one: the tolerance of the
// rules is read live, and a copy appends the destination entry a later source entry
// of the same name then finds as its counterpart. A deletion pass is planned whole
// when it starts, after its box was read and before its first deletion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/chunked_column.h"
#include "engine/folder_trees.h"

namespace zw {

struct RunContext;
class FileTable;

// The rules' decision on one source entry, with its reason.
enum class CopyDecision : std::uint8_t {
  NotVisited,      // marked by the scan or a move, or the pass ended before it
  SkipSourceRule,  // the source rule (or the archive-bit condition) is not met
  SkipDestRule,    // the destination rule is not met
  Copy,            // a new file on the destination
  Overwrite,       // copied onto its counterpart
  Move,            // moved (a moving run), with or without a counterpart
  RefuseCaseTwin,  // not copied: its name differs from an earlier one's only in case
};

// Whether the entry reaches the transfer step (and is counted as copied).
constexpr bool Transfers(CopyDecision d) {
  return d == CopyDecision::Copy || d == CopyDecision::Overwrite || d == CopyDecision::Move ||
         d == CopyDecision::RefuseCaseTwin;
}

// The decision on one source entry together with what it was decided by.
struct SourceEntryPlan {
  CopyDecision decision = CopyDecision::NotVisited;
  std::int64_t counterpart = -1;  // index in the destination table, or -1
};

// The copy pass's decisions, one byte per source entry, recorded in table order as
// the pass reaches the entries. The most common decision of a run that finds
// nothing changed takes no room.
class CopyPlan {
 public:
  // The pass has reached entry j (every entry before it was recorded).
  void Record(std::size_t j, CopyDecision decision) {
    if (decision != kCommon) column_.Set(j, decision, kCommon);
    reached_ = j + 1;
  }
  CopyDecision At(std::size_t j) const {
    return j < reached_ ? column_.ValueOr(j, kCommon) : CopyDecision::NotVisited;
  }
  // The entries the pass reached.
  std::size_t Reached() const { return reached_; }

 private:
  static constexpr CopyDecision kCommon = CopyDecision::SkipSourceRule;
  ChunkedColumn<CopyDecision> column_;
  std::size_t reached_ = 0;
};

// What a deletion pass does with one entry of its side.
enum class DeletionStep : std::uint8_t {
  Keep,           // it has a counterpart, or is marked
  Delete,         // an orphan the pass deletes
  KeepNeverHeld,  // a source orphan kept: under the archive option the destination
                  // never held it (the detailed log names it)
};

// The plan of one deletion pass, made when the pass starts.
class DeletionPlan {
 public:
  DeletionPlan() = default;
  explicit DeletionPlan(Side side) : side_(side) {}

  Side side() const { return side_; }
  // The notice of a pass that deletes nothing because a guard stopped it; empty
  // when it goes ahead.
  const std::string& skipped() const { return skipped_; }
  DeletionStep At(std::size_t i) const {
    return static_cast<DeletionStep>(column_.ValueOr(i, 0) & kStepMask);
  }
  // Entries to delete, and the files among them (an entry that names a file an
  // earlier entry named already counts once).
  std::size_t Deletions() const { return deletions_; }
  std::size_t FilesDeleted() const { return files_; }
  // Whether entry i is the first of those that name its file.
  bool FirstOfItsFile(std::size_t i) const { return (column_.ValueOr(i, 0) & kRepeat) == 0; }

  void Set(std::size_t i, DeletionStep step, bool firstOfItsFile);
  void Skip(std::string notice);

 private:
  static constexpr std::uint8_t kStepMask = 0x0f;
  static constexpr std::uint8_t kRepeat = 0x10;
  Side side_ = Side::Dest;
  std::string skipped_;
  std::size_t deletions_ = 0;
  std::size_t files_ = 0;
  // Mostly absent: blocks exist only where the pass deletes or keeps an orphan.
  ChunkedColumn<std::uint8_t> column_;
};

// The tables of a deletion pass: the side it deletes on and the side whose scan
// decides.
struct PassTables {
  const FileTable& own;
  const FileTable& other;
  const std::string& root;  // of own
  bool otherScanComplete;
};
PassTables TablesOf(const RunContext& ctx, Side side);

// Whether entry i is the first of the entries that name its file: a file a second
// filter pattern matched again, or one the copy pass overwrote, counts once.
bool FirstEntryOfItsFile(const FileTable& table, std::size_t i);

// Plans the deletion pass on side from the tables as the passes before left them.
// otherSideFoundFiles: the scan of the other side recorded at least one unmarked
// entry.
DeletionPlan PlanDeletionPass(const RunContext& ctx, Side side, bool otherSideFoundFiles);

// A run's plan: the copy pass's decisions and the plans of the deletion passes that
// started, in their order.
struct RunPlan {
  CopyPlan copy;
  std::vector<DeletionPlan> deletions;
};

}  // namespace zw
