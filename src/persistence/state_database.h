#pragma once
// The per-user state database: the state store of real runs, one SQLite file
// ($XDG_STATE_HOME/zwilling/state.db, by default under ~/.local/state), created with
// its folder on first use. Each run reads through its own connection and writes once,
// in one transaction, at its end; runs of other program instances wait for one
// another's writes (write-ahead log, busy timeout). A file that SQLite finds damaged is
// set aside beside it (".damaged") and a new one begun: a lost or damaged database
// reads as knowing nothing, never the reverse. The schema carries its version in
// PRAGMA user_version and is brought up to date step by step when opened; one of a
// newer program is read as knowing nothing and left untouched. It also keeps the end
// and outcome of each unattended run of a script file.
#include <memory>
#include <string>

#include "engine/state_store.h"
#include "persistence/script_runs.h"

namespace zw {

class StateDatabase final : public StateStore, public ScriptRunStore {
 public:
  // The schema version this program writes.
  static const int kSchemaVersion;

  explicit StateDatabase(std::string path) : path_(std::move(path)) {}

  std::unique_ptr<RunMemory> OpenRun(const platform::FileSystemPlace& source,
                                     const platform::FileSystemPlace& dest) override;

  // The runs of script files, for the warning about stale schedules.
  bool RecordRun(const ScriptRun& run) override;
  std::optional<std::int64_t> LastSuccess(const std::string& script) override;

  std::string Location() const override { return path_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zw
