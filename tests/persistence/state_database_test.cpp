#include "persistence/state_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

const platform::FileSystemPlace kCard{"uuid:EFBF-F56F", "DCIM"};
const platform::FileSystemPlace kDisk{"uuid:1234-abcd", "Sicherung"};

int UserVersion(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
  const int version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return version;
}

// Fills the memory of one run with a held path, a fingerprint and a stamp.
void WriteOneRun(RunMemory& memory) {
  ASSERT_FALSE(memory.Write([](RunRecordWriter& writer) {
    writer.RecordHeld("Fotos/a.jpg");
    writer.RecordHeld("Fotos/b.jpg");
    writer.ForgetHeld("Fotos/b.jpg");
    writer.SetHeldFingerprint({1, 42});
    writer.SetStamp("Fotos/a.jpg", {1700000000123456789, 2048, 0});
  }));
}

// What one run writes, the next run at the same places reads, through a connection
// of its own; other places, or the same folder on another file system, know nothing.
// The database and its folder are made on first use, at the current schema version.
TEST(StateDatabase, ARunReadsWhatTheLastOneWroteAtItsPlaces) {
  TempTree tree;
  const std::string path = tree.Path("state/zwilling/state.db");
  StateDatabase database(path);
  {
    const auto memory = database.OpenRun(kCard, kDisk);
    ASSERT_TRUE(memory);
    EXPECT_FALSE(memory->Knows("Fotos/a.jpg"));
    PathSetFingerprint fingerprint;
    EXPECT_FALSE(memory->HeldFingerprint(fingerprint));
    WriteOneRun(*memory);
  }
  EXPECT_EQ(UserVersion(path), StateDatabase::kSchemaVersion);

  const auto next = database.OpenRun(kCard, kDisk);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->Knows("Fotos/a.jpg"));
  EXPECT_FALSE(next->Knows("Fotos/b.jpg"));
  EXPECT_FALSE(next->Knows("Fotos"));
  PathSetFingerprint fingerprint;
  ASSERT_TRUE(next->HeldFingerprint(fingerprint));
  EXPECT_EQ(fingerprint, (PathSetFingerprint{1, 42}));
  std::vector<std::pair<std::string, platform::FileStamp>> stamps;
  next->ForEachStamp([&](std::string_view relative, const platform::FileStamp& stamp) {
    stamps.emplace_back(relative, stamp);
  });
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0].first, "Fotos/a.jpg");
  EXPECT_EQ(stamps[0].second, (platform::FileStamp{1700000000123456789, 2048, 0}));

  for (const auto& [source, dest] :
       {std::pair{kCard, platform::FileSystemPlace{"uuid:1234-abcd", "Andere"}},
        std::pair{kCard, platform::FileSystemPlace{"dev:8:17", "Sicherung"}},
        std::pair{platform::FileSystemPlace{"dev:8:33", "DCIM"}, kDisk}}) {
    const auto other = database.OpenRun(source, dest);
    ASSERT_TRUE(other);
    const bool sameDest = dest.identity == kDisk.identity && dest.folder == kDisk.folder;
    EXPECT_EQ(other->Knows("Fotos/a.jpg"), sameDest);
    int count = 0;
    other->ForEachStamp([&](std::string_view, const platform::FileStamp&) { ++count; });
    EXPECT_EQ(count, sameDest ? 0 : 1) << source.identity;
  }
}

// A copy is recorded unconfirmed and vouches for nothing until a later write confirms
// the copies of the runs before it (their scan matched); one that forgets the
// unconfirmed instead (its scan did not) drops them for good. A copy over a confirmed
// path leaves it confirmed, and a write's confirmation spares its own copies.
TEST(StateDatabase, CopiesVouchOnlyOnceConfirmed) {
  TempTree tree;
  StateDatabase database(tree.Path("state.db"));
  const auto write = [&](const std::function<void(RunRecordWriter&)>& fill) {
    ASSERT_FALSE(database.OpenRun(kCard, kDisk)->Write(fill));
  };
  const auto known = [&] {
    const auto memory = database.OpenRun(kCard, kDisk);
    std::string paths;
    for (const char* path : {"found", "first", "second", "third"})
      if (memory->Knows(path)) paths += std::string(paths.empty() ? "" : " ") + path;
    return paths + (memory->HoldsUnconfirmed() ? " + unconfirmed" : "");
  };
  EXPECT_EQ(known(), "");
  write([](RunRecordWriter& w) {
    w.RecordHeld("found");
    w.RecordCopied("first");
  });
  EXPECT_EQ(known(), "found + unconfirmed");
  write([](RunRecordWriter& w) {
    w.RecordCopied("second");
    w.RecordCopied("found");
    w.ConfirmCopies();
  });
  EXPECT_EQ(known(), "found first + unconfirmed");
  write([](RunRecordWriter& w) {
    w.ForgetUnconfirmed();
    w.RecordHeld("found");
    w.RecordCopied("third");
  });
  EXPECT_EQ(known(), "found first + unconfirmed");
  write([](RunRecordWriter& w) { w.ConfirmCopies(); });
  EXPECT_EQ(known(), "found first third");
  write([](RunRecordWriter& w) { w.RecordCopied("second"); });
  EXPECT_EQ(known(), "found first third + unconfirmed");
  write([](RunRecordWriter& w) {
    w.ForgetUnconfirmed();
    w.RecordHeld("found");
  });
  EXPECT_EQ(known(), "found first third");
  write([](RunRecordWriter& w) { w.RecordCopied("second"); });
  write([](RunRecordWriter& w) { w.ForgetAllHeld(); });
  EXPECT_EQ(known(), "");
}

// A database of the version before unconfirmed copies: what it recorded was recorded
// after a sync, so every path it holds is confirmed, and its fingerprints stay.
TEST(StateDatabase, PathsOfTheVersionBeforeAreConfirmed) {
  TempTree tree;
  const std::string path = tree.Path("state.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The schema and records as that version left them.
  ASSERT_EQ(
      sqlite3_exec(
          db,
          "CREATE TABLE places(id INTEGER PRIMARY KEY, role INTEGER NOT NULL,"
          "  file_system TEXT NOT NULL, folder BLOB NOT NULL, held_count INTEGER,"
          "  held_hash INTEGER, last_run INTEGER NOT NULL DEFAULT 0,"
          "  UNIQUE(role, file_system, folder));"
          "CREATE TABLE held(place INTEGER NOT NULL, path BLOB NOT NULL,"
          "  PRIMARY KEY(place, path)) WITHOUT ROWID;"
          "CREATE TABLE stamps(place INTEGER NOT NULL, path BLOB NOT NULL,"
          "  mtime_ns INTEGER NOT NULL, size INTEGER NOT NULL, inode INTEGER NOT NULL,"
          "  PRIMARY KEY(place, path)) WITHOUT ROWID;"
          "CREATE TABLE script_runs(script BLOB NOT NULL, ended INTEGER NOT NULL,"
          "  succeeded INTEGER NOT NULL);"
          "CREATE INDEX script_runs_by_script ON script_runs(script, succeeded, ended);"
          "INSERT INTO places VALUES(1, 2, 'uuid:1234-abcd', CAST('Sicherung' AS BLOB), 2, 42, 7);"
          "INSERT INTO held VALUES(1, CAST('Fotos/a.jpg' AS BLOB)), (1, CAST('b.jpg' AS BLOB));"
          "INSERT INTO script_runs VALUES(CAST('/jobs/Nacht.zwjob' AS BLOB), 1000, 1);"
          "PRAGMA user_version = 2;",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  StateDatabase database(path);
  const auto memory = database.OpenRun(kCard, kDisk);
  ASSERT_TRUE(memory);
  EXPECT_EQ(UserVersion(path), StateDatabase::kSchemaVersion);
  EXPECT_TRUE(memory->Knows("Fotos/a.jpg"));
  EXPECT_TRUE(memory->Knows("b.jpg"));
  EXPECT_FALSE(memory->HoldsUnconfirmed());
  PathSetFingerprint fingerprint;
  ASSERT_TRUE(memory->HeldFingerprint(fingerprint));
  EXPECT_EQ(fingerprint, (PathSetFingerprint{2, 42}));
  EXPECT_EQ(database.LastSuccess("/jobs/Nacht.zwjob"), 1000);
  ASSERT_FALSE(memory->Write([](RunRecordWriter& writer) { writer.RecordCopied("c.jpg"); }));
  const auto next = database.OpenRun(kCard, kDisk);
  EXPECT_FALSE(next->Knows("c.jpg"));
  EXPECT_TRUE(next->HoldsUnconfirmed());
}

// A damaged file is set aside and reads as knowing nothing; the run's records go
// into a new one.
TEST(StateDatabase, ADamagedFileIsSetAsideAndKnowsNothing) {
  TempTree tree;
  const std::string path = tree.Write("state.db", std::string(8192, 'x'));
  StateDatabase database(path);
  const auto memory = database.OpenRun(kCard, kDisk);
  ASSERT_TRUE(memory);
  EXPECT_FALSE(memory->Knows("Fotos/a.jpg"));
  EXPECT_EQ(tree.Read("state.db.damaged"), std::string(8192, 'x'));
  WriteOneRun(*memory);
  EXPECT_TRUE(database.OpenRun(kCard, kDisk)->Knows("Fotos/a.jpg"));
}

// A database of a newer program is read as knowing nothing and left as it is.
TEST(StateDatabase, ANewerSchemaIsLeftUntouched) {
  TempTree tree;
  const std::string path = tree.Path("state.db");
  StateDatabase database(path);
  WriteOneRun(*database.OpenRun(kCard, kDisk));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  const auto memory = database.OpenRun(kCard, kDisk);
  ASSERT_TRUE(memory);
  EXPECT_FALSE(memory->Knows("Fotos/a.jpg"));
  EXPECT_TRUE(memory->Write([](RunRecordWriter& writer) { writer.RecordHeld("neu.jpg"); }));
  EXPECT_EQ(UserVersion(path), 99);
}

// One writer at a time: a run's write waits while another instance writes.
TEST(StateDatabase, AWriteWaitsForAnotherWriter) {
  TempTree tree;
  const std::string path = tree.Path("state.db");
  StateDatabase database(path);
  const auto memory = database.OpenRun(kCard, kDisk);
  ASSERT_TRUE(memory);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  WriteOneRun(*memory);
  release.join();
  sqlite3_close(other);
  EXPECT_TRUE(database.OpenRun(kCard, kDisk)->Knows("Fotos/a.jpg"));
}

// The runs of script files: the last good run by whatever path the script was run,
// a database of the version before gaining their table with its data kept, and a
// newer database left alone.
void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

TEST(ScriptRunRecords, TheLastGoodRunIsFoundByAnyPathOfTheScript) {
  TempTree tree;
  const std::string script = tree.Write("jobs/Nacht.zwjob", "[Allgemein]\r\n");
  ASSERT_EQ(::symlink(tree.Path("jobs").c_str(), tree.Path("link").c_str()), 0);
  StateDatabase database(tree.Path("state/zwilling/state.db"));
  EXPECT_EQ(database.LastSuccess(script), std::nullopt);
  EXPECT_TRUE(database.RecordRun({script, 1000, true}));
  EXPECT_TRUE(database.RecordRun({tree.Path("link/Nacht.zwjob"), 2000, true}));
  EXPECT_TRUE(database.RecordRun({script, 3000, false}));
  EXPECT_EQ(database.LastSuccess(script), 2000);
  EXPECT_EQ(database.LastSuccess(tree.Path("link/Nacht.zwjob")), 2000);
  EXPECT_EQ(database.LastSuccess(tree.Path("jobs/Andere.zwjob")), std::nullopt);
}

TEST(ScriptRunRecords, ADatabaseOfTheVersionBeforeIsBroughtUpToDate) {
  TempTree tree;
  const std::string path = tree.Path("state.db");
  StateDatabase database(path);
  {
    const auto memory = database.OpenRun(kCard, kDisk);
    ASSERT_TRUE(memory);
    ASSERT_FALSE(memory->Write([](RunRecordWriter& writer) { writer.RecordHeld("a.jpg"); }));
  }
  // The file as the version before this table left it.
  Exec(path,
       "DROP INDEX script_runs_by_script; DROP TABLE script_runs;"
       "ALTER TABLE held DROP COLUMN copied_by; ALTER TABLE places DROP COLUMN copy_runs;"
       "ALTER TABLE places DROP COLUMN confirmed_runs; PRAGMA user_version = 1");

  EXPECT_TRUE(database.RecordRun({"/jobs/Nacht.zwjob", 1000, true}));
  EXPECT_EQ(UserVersion(path), StateDatabase::kSchemaVersion);
  EXPECT_EQ(database.LastSuccess("/jobs/Nacht.zwjob"), 1000);
  const auto memory = database.OpenRun(kCard, kDisk);
  ASSERT_TRUE(memory);
  EXPECT_TRUE(memory->Knows("a.jpg")) << "what the older version stored stays";
}

TEST(ScriptRunRecords, ANewerDatabaseKnowsNoRunsAndIsNotWritten) {
  TempTree tree;
  const std::string path = tree.Path("state.db");
  StateDatabase database(path);
  ASSERT_TRUE(database.RecordRun({"/jobs/Nacht.zwjob", 1000, true}));
  Exec(path, "PRAGMA user_version = 99");
  EXPECT_FALSE(database.RecordRun({"/jobs/Nacht.zwjob", 2000, true}));
  EXPECT_EQ(database.LastSuccess("/jobs/Nacht.zwjob"), std::nullopt);
  EXPECT_EQ(UserVersion(path), 99);
}

}  // namespace
}  // namespace zw
