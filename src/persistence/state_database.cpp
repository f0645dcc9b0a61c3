#include "persistence/state_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>

namespace zw {

namespace {

// The schema, one step per version: step v takes a database of version v to v + 1.
// A new version appends a step; no step is ever changed.
constexpr const char* kMigrations[] = {
    // 1: places (a source or destination folder on one file system), the paths each
    // destination held, and the archive stamps of each source.
    "CREATE TABLE places("
    "  id INTEGER PRIMARY KEY,"
    "  role INTEGER NOT NULL,"                // 1 source, 2 destination
    "  file_system TEXT NOT NULL,"            // identity of the file system
    "  folder BLOB NOT NULL,"                 // below the file system's root
    "  held_count INTEGER,"                   // destination: fingerprint of what it held last,
    "  held_hash INTEGER,"                    //   NULL before the first run recorded it
    "  last_run INTEGER NOT NULL DEFAULT 0,"  // seconds since 1970
    "  UNIQUE(role, file_system, folder));"
    "CREATE TABLE held("
    "  place INTEGER NOT NULL,"
    "  path BLOB NOT NULL,"
    "  PRIMARY KEY(place, path)) WITHOUT ROWID;"
    "CREATE TABLE stamps("
    "  place INTEGER NOT NULL,"
    "  path BLOB NOT NULL,"
    "  mtime_ns INTEGER NOT NULL,"
    "  size INTEGER NOT NULL,"
    "  inode INTEGER NOT NULL,"
    "  PRIMARY KEY(place, path)) WITHOUT ROWID;",
    // 2: the end and outcome of each unattended run of a script file.
    "CREATE TABLE script_runs("
    "  script BLOB NOT NULL,"         // absolute path, links resolved
    "  ended INTEGER NOT NULL,"       // seconds since 1970
    "  succeeded INTEGER NOT NULL);"  // 1 exit status 0
    "CREATE INDEX script_runs_by_script ON script_runs(script, succeeded, ended);",
    // 3: copies recorded without a sync, unconfirmed until a later scan finds them.
    // copied_by is 0 for a path found there (and for every path recorded before, all
    // after a sync), else the number of the run that copied it: places.copy_runs counts
    // a destination's runs that copied, and paths of runs up to confirmed_runs are
    // confirmed.
    "ALTER TABLE held ADD COLUMN copied_by INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE places ADD COLUMN copy_runs INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE places ADD COLUMN confirmed_runs INTEGER NOT NULL DEFAULT 0;",
};

constexpr int kRoleSource = 1;
constexpr int kRoleDest = 2;
constexpr int kBusyTimeoutMs = 30000;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The error behind rc: the system's, where a system call failed, so that the message
// names the cause (a folder in the file's place, a full disk).
std::error_code ErrorOf(sqlite3* db, int rc) {
  if (IsDamage(rc)) return std::make_error_code(std::errc::io_error);
  if (const int system = db ? sqlite3_system_errno(db) : 0; system != 0)
    return {system, std::generic_category()};
  if ((rc & 0xff) == SQLITE_FULL) return std::make_error_code(std::errc::no_space_on_device);
  return std::make_error_code(std::errc::resource_unavailable_try_again);
}

Statement Prepare(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return Statement(raw);
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}
void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
  // A zero-length blob, not NULL, for the empty folder of a file system's root.
  sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(),
                    static_cast<int>(bytes.size()), SQLITE_STATIC);
}

std::string_view BlobColumn(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string_view();
}

int UserVersion(sqlite3* db, int& version) {
  int rc = SQLITE_OK;
  const Statement statement = Prepare(db, "PRAGMA user_version", rc);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc;
  version = sqlite3_column_int(statement.get(), 0);
  return SQLITE_OK;
}

// Brings the schema up to this program's version. newer: the file is of a newer
// program, left as it is.
int Migrate(sqlite3* db, bool& newer) {
  const int latest = static_cast<int>(std::size(kMigrations));
  int version = 0;
  if (int rc = UserVersion(db, version)) return rc;
  newer = version > latest;
  if (version >= latest) return SQLITE_OK;
  if (int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) return rc;
  // Another instance may have migrated meanwhile.
  int rc = UserVersion(db, version);
  for (int v = version; rc == SQLITE_OK && v < latest; ++v)
    rc = sqlite3_exec(db, kMigrations[v], nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && version < latest) {
    const std::string pragma = "PRAGMA user_version = " + std::to_string(latest);
    rc = sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// Moves a damaged file aside (replacing one set aside before) with its journal files.
void SetAside(const std::string& path) {
  std::error_code ignored;
  std::filesystem::rename(path, path + ".damaged", ignored);
  std::filesystem::remove(path + "-wal", ignored);
  std::filesystem::remove(path + "-shm", ignored);
}

int OpenFile(const std::string& path, Db& db, bool& newer, std::error_code& error) {
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  db.reset(raw);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    sqlite3_extended_result_codes(raw, 1);
    // Readers never wait for a writer. A file system without shared memory keeps the
    // rollback journal, which works too.
    rc = sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (!IsDamage(rc)) rc = Migrate(raw, newer);
  }
  if (rc != SQLITE_OK) error = ErrorOf(raw, rc);
  return rc;
}

// The database at path, opened and up to date; a damaged one is set aside and begun anew.
// Null, with error, when it cannot be opened.
Db OpenDatabase(const std::string& path, bool& newer, std::error_code& error) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (std::filesystem::create_directories(folder, ignored))
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Db db;
    const int rc = OpenFile(path, db, newer, error);
    if (rc == SQLITE_OK) return db;
    if (!IsDamage(rc)) return nullptr;
    db.reset();
    SetAside(path);
  }
  return nullptr;
}

class SqliteRecordWriter final : public RunRecordWriter {
 public:
  SqliteRecordWriter(sqlite3* db, sqlite3_int64 source, sqlite3_int64 dest)
      : db_(db), source_(source), dest_(dest) {}

  int Error() const { return rc_; }

  void RecordHeld(std::string_view relative) override {
    Run(insertHeld_, "INSERT OR IGNORE INTO held(place, path) VALUES(?1, ?2)", dest_, relative);
  }
  void RecordCopied(std::string_view relative) override {
    if (copyRun_ == 0) copyRun_ = BeginCopyRun();
    if (!Ready(insertCopied_,
               "INSERT OR IGNORE INTO held(place, path, copied_by) VALUES(?1, ?2, ?3)"))
      return;
    sqlite3_bind_int64(insertCopied_.get(), 1, dest_);
    BindBlob(insertCopied_.get(), 2, relative);
    sqlite3_bind_int64(insertCopied_.get(), 3, copyRun_);
    Step(insertCopied_.get());
  }
  void ConfirmCopies() override {
    // The copies of every run before this one.
    Statement statement;
    if (!Ready(statement, "UPDATE places SET confirmed_runs = copy_runs - ?2 WHERE id = ?1"))
      return;
    sqlite3_bind_int64(statement.get(), 1, dest_);
    sqlite3_bind_int(statement.get(), 2, copyRun_ == 0 ? 0 : 1);
    Step(statement.get());
  }
  void ForgetUnconfirmed() override {
    Statement statement;
    Run(statement,
        "DELETE FROM held WHERE place = ?1 AND copied_by > "
        "(SELECT confirmed_runs FROM places WHERE id = ?1 AND copy_runs > confirmed_runs)",
        dest_, std::nullopt);
    ConfirmCopies();  // none left unconfirmed
  }
  void ForgetHeld(std::string_view relative) override {
    Run(deleteHeld_, "DELETE FROM held WHERE place = ?1 AND path = ?2", dest_, relative);
  }
  void ForgetAllHeld() override {
    Statement statement;
    Run(statement, "DELETE FROM held WHERE place = ?1", dest_, std::nullopt);
    ConfirmCopies();  // none left unconfirmed
  }
  void SetHeldFingerprint(const PathSetFingerprint& fingerprint) override {
    Statement statement;
    if (!Ready(statement, "UPDATE places SET held_count = ?2, held_hash = ?3 WHERE id = ?1"))
      return;
    sqlite3_bind_int64(statement.get(), 1, dest_);
    sqlite3_bind_int64(statement.get(), 2, static_cast<sqlite3_int64>(fingerprint.count));
    sqlite3_bind_int64(statement.get(), 3, static_cast<sqlite3_int64>(fingerprint.hash));
    Step(statement.get());
  }
  void SetStamp(std::string_view relative, const platform::FileStamp& stamp) override {
    if (!Ready(setStamp_,
               "INSERT OR REPLACE INTO stamps(place, path, mtime_ns, size, inode) "
               "VALUES(?1, ?2, ?3, ?4, ?5)"))
      return;
    sqlite3_bind_int64(setStamp_.get(), 1, source_);
    BindBlob(setStamp_.get(), 2, relative);
    sqlite3_bind_int64(setStamp_.get(), 3, stamp.mtimeNs);
    sqlite3_bind_int64(setStamp_.get(), 4, stamp.size);
    sqlite3_bind_int64(setStamp_.get(), 5, static_cast<sqlite3_int64>(stamp.inode));
    Step(setStamp_.get());
  }
  void RemoveStamp(std::string_view relative) override {
    Run(removeStamp_, "DELETE FROM stamps WHERE place = ?1 AND path = ?2", source_, relative);
  }

 private:
  // Prepares statement once; false after any error of the transaction.
  bool Ready(Statement& statement, const char* sql) {
    if (rc_ != SQLITE_OK) return false;
    if (!statement) statement = Prepare(db_, sql, rc_);
    if (statement) sqlite3_reset(statement.get());
    return rc_ == SQLITE_OK;
  }
  void Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) rc_ = rc;
    sqlite3_reset(statement);
  }
  // The number of this run's copies at the destination.
  sqlite3_int64 BeginCopyRun() {
    Statement count, read;
    Run(count, "UPDATE places SET copy_runs = copy_runs + 1 WHERE id = ?1", dest_, std::nullopt);
    if (!Ready(read, "SELECT copy_runs FROM places WHERE id = ?1")) return 0;
    sqlite3_bind_int64(read.get(), 1, dest_);
    const int rc = sqlite3_step(read.get());
    if (rc != SQLITE_ROW) {
      rc_ = rc == SQLITE_DONE ? SQLITE_INTERNAL : rc;
      return 0;
    }
    return sqlite3_column_int64(read.get(), 0);
  }
  void Run(Statement& statement, const char* sql, sqlite3_int64 place,
           std::optional<std::string_view> path) {
    if (!Ready(statement, sql)) return;
    sqlite3_bind_int64(statement.get(), 1, place);
    if (path) BindBlob(statement.get(), 2, *path);
    Step(statement.get());
  }

  sqlite3* db_;
  sqlite3_int64 source_, dest_;
  int rc_ = SQLITE_OK;
  sqlite3_int64 copyRun_ = 0;  // 0: no copy recorded yet
  Statement insertHeld_, insertCopied_, deleteHeld_, setStamp_, removeStamp_;
};

class SqliteRunMemory final : public RunMemory {
 public:
  SqliteRunMemory(Db db, std::string path, bool newer, platform::FileSystemPlace source,
                  platform::FileSystemPlace dest)
      : db_(std::move(db)),
        path_(std::move(path)),
        newer_(newer),
        source_(std::move(source)),
        dest_(std::move(dest)) {
    if (newer_) return;
    sourceId_ = FindPlace(kRoleSource, source_);
    destId_ = FindPlace(kRoleDest, dest_);
  }

  bool Knows(std::string_view relative) override {
    if (destId_ == 0 || Failed()) return false;
    if (!knows_)
      knows_ = Prepare(db_.get(),
                       "SELECT 1 FROM held JOIN places ON places.id = held.place "
                       "WHERE held.place = ?1 AND held.path = ?2 "
                       "AND held.copied_by <= places.confirmed_runs",
                       rc_);
    if (Failed()) return false;
    sqlite3_reset(knows_.get());
    sqlite3_bind_int64(knows_.get(), 1, destId_);
    BindBlob(knows_.get(), 2, relative);
    const int rc = sqlite3_step(knows_.get());
    sqlite3_reset(knows_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) rc_ = rc;
    return false;
  }

  bool HeldFingerprint(PathSetFingerprint& fingerprint) override {
    if (destId_ == 0 || Failed()) return false;
    const Statement statement =
        Prepare(db_.get(), "SELECT held_count, held_hash FROM places WHERE id = ?1", rc_);
    if (Failed()) return false;
    sqlite3_bind_int64(statement.get(), 1, destId_);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) rc_ = rc;
      return false;
    }
    if (sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) return false;
    fingerprint.count = static_cast<std::uint64_t>(sqlite3_column_int64(statement.get(), 0));
    fingerprint.hash = static_cast<std::uint64_t>(sqlite3_column_int64(statement.get(), 1));
    return true;
  }

  bool HoldsUnconfirmed() override {
    if (destId_ == 0 || Failed()) return false;
    const Statement statement =
        Prepare(db_.get(), "SELECT copy_runs > confirmed_runs FROM places WHERE id = ?1", rc_);
    if (Failed()) return false;
    sqlite3_bind_int64(statement.get(), 1, destId_);
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int(statement.get(), 0) != 0;
    if (rc != SQLITE_DONE) rc_ = rc;
    return false;
  }

  void ForEachStamp(
      const std::function<void(std::string_view, const platform::FileStamp&)>& visit) override {
    if (sourceId_ == 0 || Failed()) return;
    const Statement statement =
        Prepare(db_.get(), "SELECT path, mtime_ns, size, inode FROM stamps WHERE place = ?1", rc_);
    if (Failed()) return;
    sqlite3_bind_int64(statement.get(), 1, sourceId_);
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
      platform::FileStamp stamp;
      stamp.mtimeNs = sqlite3_column_int64(statement.get(), 1);
      stamp.size = sqlite3_column_int64(statement.get(), 2);
      stamp.inode = static_cast<std::uint64_t>(sqlite3_column_int64(statement.get(), 3));
      visit(BlobColumn(statement.get(), 0), stamp);
    }
    if (rc != SQLITE_DONE) rc_ = rc;
  }

  std::error_code Write(const std::function<void(RunRecordWriter&)>& fill) override {
    if (newer_) return std::make_error_code(std::errc::operation_not_supported);
    if (Failed()) return Abandon();
    sqlite3* db = db_.get();
    rc_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (Failed()) return Abandon();
    const sqlite3_int64 source = EnsurePlace(kRoleSource, source_);
    const sqlite3_int64 dest = EnsurePlace(kRoleDest, dest_);
    if (!Failed()) {
      SqliteRecordWriter writer(db, source, dest);
      fill(writer);
      rc_ = writer.Error();
    }
    if (!Failed()) rc_ = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (Failed()) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return Abandon();
    }
    return {};
  }

 private:
  bool Failed() const { return rc_ != SQLITE_OK; }

  // After a failure: a damaged file is set aside, so that the next run begins anew.
  std::error_code Abandon() {
    const std::error_code error = ErrorOf(db_.get(), rc_);
    if (IsDamage(rc_)) {
      db_.reset();
      SetAside(path_);
    }
    return error;
  }

  sqlite3_int64 FindPlace(int role, const platform::FileSystemPlace& place) {
    const Statement statement =
        Prepare(db_.get(),
                "SELECT id FROM places WHERE role = ?1 AND file_system = ?2 AND folder = ?3", rc_);
    if (Failed()) return 0;
    sqlite3_bind_int(statement.get(), 1, role);
    BindText(statement.get(), 2, place.identity);
    BindBlob(statement.get(), 3, place.folder);
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(statement.get(), 0);
    if (rc != SQLITE_DONE) rc_ = rc;
    return 0;
  }

  sqlite3_int64 EnsurePlace(int role, const platform::FileSystemPlace& place) {
    if (Failed()) return 0;
    const Statement statement =
        Prepare(db_.get(),
                "INSERT INTO places(role, file_system, folder, last_run) VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(role, file_system, folder) DO UPDATE SET last_run = excluded.last_run",
                rc_);
    if (Failed()) return 0;
    sqlite3_bind_int(statement.get(), 1, role);
    BindText(statement.get(), 2, place.identity);
    BindBlob(statement.get(), 3, place.folder);
    sqlite3_bind_int64(statement.get(), 4, static_cast<sqlite3_int64>(std::time(nullptr)));
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) {
      rc_ = rc;
      return 0;
    }
    return FindPlace(role, place);
  }

  Db db_;
  std::string path_;
  bool newer_;
  platform::FileSystemPlace source_, dest_;
  sqlite3_int64 sourceId_ = 0, destId_ = 0;  // 0: nothing recorded yet
  int rc_ = SQLITE_OK;
  Statement knows_;
};

// The memory of a run whose database could not be opened: it knows nothing, and its
// write tells why it cannot be made.
class UnopenedRunMemory final : public RunMemory {
 public:
  explicit UnopenedRunMemory(std::error_code error) : error_(error) {}
  bool Knows(std::string_view) override { return false; }
  bool HeldFingerprint(PathSetFingerprint&) override { return false; }
  bool HoldsUnconfirmed() override { return false; }
  void ForEachStamp(
      const std::function<void(std::string_view, const platform::FileStamp&)>&) override {}
  std::error_code Write(const std::function<void(RunRecordWriter&)>&) override { return error_; }

 private:
  std::error_code error_;
};

}  // namespace

const int StateDatabase::kSchemaVersion = static_cast<int>(std::size(kMigrations));

namespace {

// A script's key: the same file by whatever path it was run.
std::string ScriptKey(const std::string& script) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(script, error);
  return error ? script : canonical.string();
}

}  // namespace

bool StateDatabase::RecordRun(const ScriptRun& run) {
  if (path_.empty()) return false;
  bool newer = false;
  std::error_code ignored;
  const Db db = OpenDatabase(path_, newer, ignored);
  if (!db || newer) return false;
  int rc = SQLITE_OK;
  const Statement statement =
      Prepare(db.get(), "INSERT INTO script_runs(script, ended, succeeded) VALUES(?1, ?2, ?3)", rc);
  if (rc != SQLITE_OK) return false;
  const std::string key = ScriptKey(run.script);
  BindBlob(statement.get(), 1, key);
  sqlite3_bind_int64(statement.get(), 2, static_cast<sqlite3_int64>(run.endedAt));
  sqlite3_bind_int(statement.get(), 3, run.succeeded ? 1 : 0);
  return sqlite3_step(statement.get()) == SQLITE_DONE;
}

std::optional<std::int64_t> StateDatabase::LastSuccess(const std::string& script) {
  if (path_.empty()) return std::nullopt;
  bool newer = false;
  std::error_code ignored;
  const Db db = OpenDatabase(path_, newer, ignored);
  if (!db || newer) return std::nullopt;
  int rc = SQLITE_OK;
  const Statement statement = Prepare(
      db.get(), "SELECT MAX(ended) FROM script_runs WHERE script = ?1 AND succeeded = 1", rc);
  if (rc != SQLITE_OK) return std::nullopt;
  const std::string key = ScriptKey(script);
  BindBlob(statement.get(), 1, key);
  if (sqlite3_step(statement.get()) != SQLITE_ROW ||
      sqlite3_column_type(statement.get(), 0) == SQLITE_NULL)
    return std::nullopt;
  return static_cast<std::int64_t>(sqlite3_column_int64(statement.get(), 0));
}

std::unique_ptr<RunMemory> StateDatabase::OpenRun(const platform::FileSystemPlace& source,
                                                  const platform::FileSystemPlace& dest) {
  if (path_.empty()) return nullptr;
  bool newer = false;
  std::error_code error;
  Db db = OpenDatabase(path_, newer, error);
  if (!db) return std::make_unique<UnopenedRunMemory>(error);
  return std::make_unique<SqliteRunMemory>(std::move(db), path_, newer, source, dest);
}

}  // namespace zw
