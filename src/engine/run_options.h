#pragma once
// What a run goes by: the options it takes once at its start and, kept apart, those
// it reads again where it uses them, so that a change made during the run counts
// from that moment on. The run reads its options from this value only; where they
// are kept between runs (the windows, a script job) is a RunOptionsSource.
#include <cstdint>
#include <string>

#include "common/date_time.h"

namespace zw {

struct RunOptions {
  // --- Taken at run start ---
  std::string filter;              // patterns separated by ";", blank: every file
  bool negateFilter = false;       // copies what the filter does not match
  bool moveFiles = false;          // removes each source after its copy
  bool onlyArchiveBitSet = false;  // copies only files whose archive bit is set
  int sourceRule = 4;              // index of the source rule, out of range: the first
  int destRule = 0;                // index of the destination rule, out of range: the first
  DateTime referenceDate = 0;      // the date of the date-based source rules
  bool includeSystem = false;
  bool includeReadOnly = true;
  bool includeHidden = false;
  bool createParentFolder = true;  // the source folder's name as a folder in the destination
  bool createDateFolder = false;   // a folder named by the date in the destination
  std::int32_t backupCount = 0;    // folders of the backup ring, 0 none
  std::int32_t backupNumber = 0;   // the ring's folder this run writes into

  // --- Read where the run uses them ---
  struct Live {
    bool log = true;                    // the run log is written
    bool shortLog = true;               // without the detailed lines
    bool noResultWindow = false;        // no result rows, the result window stays shut
    bool rowsOnlyCopied = true;         // rows only for entries the run acted on
    double toleranceMinutes = 0;        // times closer than this count as equal
    bool deleteSourceOrphans = false;   // deletes source files without counterpart
    bool deleteDestOrphans = false;     // deletes destination files without counterpart
    bool confirmLargeDeletions = true;  // asks before a deletion pass deletes much
    bool overwriteReadOnly = true;      // replaces read-only files
    bool resetArchiveBit = true;        // clears the archive bit of each copied source
    bool keepVersions = false;          // keeps what the run replaces and deletes
    int versionDays = 30;               // how long kept versions stay, 0 always
    bool operator==(const Live&) const = default;
  } live;

  bool operator==(const RunOptions&) const = default;
};

// Where the options of a run are kept between runs. The run takes the whole value at
// its start and the live part again at each of its polling points, and hands back
// what it settles or advances.
class RunOptionsSource {
 public:
  virtual ~RunOptionsSource() = default;
  // The options for the run about to start.
  virtual RunOptions Options() const = 0;
  // At a polling point: live as it is to be read from now on.
  virtual void Poll(RunOptions::Live& live) const = 0;
  // After the checks at run start: the values as the run settled them (a blank filter
  // as "*.*", a rule index out of range as the first).
  virtual void Settled(const RunOptions& options) = 0;
  // At the run's end: the number of the backup ring's folder the next run writes into.
  virtual void BackupNumberLeft(std::int32_t number) = 0;
};

}  // namespace zw
