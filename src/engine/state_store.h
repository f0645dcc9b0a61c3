#pragma once
// What the runs remember between them beyond the trees themselves: per destination
// folder, the relative paths a run copied there or found there (a copy unconfirmed
// until a later run's scan finds it, as no sync made it durable), and per source folder
// the archive state of files whose file system cannot keep it. The engine reads it
// during a run and writes what the run did once, at its end. Knowing nothing is
// always a sound answer: every file then reads as archive set (a full copy), and the
// source deletion pass under the archive option deletes nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "common/platform/file_system.h"

namespace zw {

// A set of relative paths in brief: how many, and the sum of their hashes (order
// does not matter). Equal fingerprints mean, with overwhelming likelihood, equal sets.
struct PathSetFingerprint {
  std::uint64_t count = 0;
  std::uint64_t hash = 0;
  bool operator==(const PathSetFingerprint&) const = default;
};

// The writes of one run, all in one transaction.
class RunRecordWriter {
 public:
  virtual ~RunRecordWriter() = default;
  // The destination's scan found relative: held, confirmed.
  virtual void RecordHeld(std::string_view relative) = 0;
  // The run copied relative there: held, unconfirmed (a power cut may still take it
  // back). A path already recorded stays as it was.
  virtual void RecordCopied(std::string_view relative) = 0;
  // The scan found exactly what the last run recorded as held at its end: every
  // unconfirmed copy, all of them that run's, was found.
  virtual void ConfirmCopies() = 0;
  // The scan found something else: the unconfirmed copies are dropped, those it found
  // come back confirmed through RecordHeld.
  virtual void ForgetUnconfirmed() = 0;
  // The destination no longer holds relative (deleted by the run).
  virtual void ForgetHeld(std::string_view relative) = 0;
  // Everything recorded for the destination is void (its folder was emptied).
  virtual void ForgetAllHeld() = 0;
  // What the destination held at the end of the run.
  virtual void SetHeldFingerprint(const PathSetFingerprint& fingerprint) = 0;
  // The source file relative was backed up in the state stamp (archive bit clear).
  virtual void SetStamp(std::string_view relative, const platform::FileStamp& stamp) = 0;
  virtual void RemoveStamp(std::string_view relative) = 0;
};

// What the store knows about one run's source and destination.
class RunMemory {
 public:
  virtual ~RunMemory() = default;
  // Whether a run found relative at this destination, or copied it there and a later
  // scan confirmed it.
  virtual bool Knows(std::string_view relative) = 0;
  // Whether copies are recorded that no scan has confirmed yet.
  virtual bool HoldsUnconfirmed() = 0;
  // The fingerprint of what the destination held at the end of the last run, if known.
  virtual bool HeldFingerprint(PathSetFingerprint& fingerprint) = 0;
  // Calls visit for every archive stamp recorded for the source, one at a time.
  virtual void ForEachStamp(
      const std::function<void(std::string_view relative, const platform::FileStamp&)>& visit) = 0;
  // Calls fill with a writer, all of whose writes become durable together or not at all.
  virtual std::error_code Write(const std::function<void(RunRecordWriter&)>& fill) = 0;
};

class StateStore {
 public:
  virtual ~StateStore() = default;
  // The memory of the trees at these places: source is where the source root lives,
  // dest where the run's target folder lives. Null when the store cannot be used now
  // (the run then knows nothing); a store that cannot be opened may instead give a
  // memory that knows nothing and whose Write tells why.
  virtual std::unique_ptr<RunMemory> OpenRun(const platform::FileSystemPlace& source,
                                             const platform::FileSystemPlace& dest) = 0;
  // Where the store keeps its records, for the message of a failed write.
  virtual std::string Location() const = 0;
};

}  // namespace zw
