// The runs of script files in the state database: the last good run by whatever path
// the script was run, a database of the version before gaining the table with its
// data kept, and a newer database left alone.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "persistence/state_database.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::TempTree;

const platform::FileSystemPlace kCard{"uuid:EFBF-F56F", "DCIM"};
const platform::FileSystemPlace kDisk{"uuid:1234-abcd", "Sicherung"};

void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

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
  Exec(path, "DROP INDEX script_runs_by_script; DROP TABLE script_runs; PRAGMA user_version = 1");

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
