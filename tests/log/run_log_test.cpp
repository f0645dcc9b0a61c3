#include "log/run_log.h"

#include <gtest/gtest.h>

#include "common/date_time.h"
#include "engine/run_context.h"
#include "log/table_dump.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

TEST(RunLog, TextHelpers) {
  EXPECT_STREQ(YesNoText(true), "Ja");
  EXPECT_STREQ(YesNoText(false), "Nein");
  struct {
    std::uint32_t bits;
    const char* letters;
  } const cases[] = {{0, ""}, {32, "A"}, {1, "R"}, {2, "H"}, {4, "S"}, {39, "ARHS"},
                     {33, "AR"}, {16 | 128 | 2048, ""}, {6, "HS"}};
  for (const auto& c : cases) EXPECT_EQ(AttributeLetters(c.bits), c.letters) << c.bits;
}

TEST(RunLog, SavesEveryEntryWithCrLfAsUtf8AndReplacesTheFile) {
  test::TempTree tree;
  const std::string path = tree.Write("zwillinglogfile.txt", std::string(5000, 'x'));
  Logfile log;
  log.Add("\r\nEinstellungen\r\n");
  log.Add("Archivbit zurücksetzen: Ja");
  log.Add("");
  ASSERT_FALSE(log.SaveTo(path));
  EXPECT_EQ(tree.Read("zwillinglogfile.txt"),
            "\r\nEinstellungen\r\n\r\nArchivbit zur\xC3\xBC" "cksetzen: Ja\r\n\r\n");

  log.Clear();
  EXPECT_EQ(log.Count(), 0u);
  ASSERT_FALSE(log.SaveTo(path));
  EXPECT_EQ(tree.Read("zwillinglogfile.txt"), "");
  // A folder that does not exist: an error, nothing written.
  EXPECT_TRUE(log.SaveTo(tree.Path("missing/log.txt")));
  EXPECT_FALSE(tree.Exists("missing"));
}

struct DumpFixture {
  DumpFixture() : ctx(state, main, settings, log, host, platform::RealFileSystem()) {
    ctx.format = FormatSettings::German();
    main.Shortformat = false;
    state.SourceFiles.Append("sub/a.txt", 1024, EncodeDateTime(2024, 3, 5, 14, 7, 9), 32);
    state.SourceFiles.Append("gone.tmp", 1, 0, 0);
    state.SourceFiles.SetMark(1, FileTable::Mark::Scan);
    state.SourceFiles.Append("Mitternacht.doc", 0, EncodeDateTime(2023, 12, 31), 1 | 2 | 4);
  }
  RunState state;
  MainWindowOptions main;
  SettingsOptions settings;
  Logfile log;
  test::RecordingHost host;
  RunContext ctx;
};

TEST(TableDump, ListsUnmarkedEntriesOfBothTables) {
  DumpFixture f;
  DumpFileTables(f.ctx);
  const std::vector<std::string> expected = {
      "\r\nSourcedateien\r\n",
      "sub/a.txt vom 05.03.2024 14:07:09 Größe: 1024 Flags: A",
      "Mitternacht.doc vom 31.12.2023 Größe: 0 Flags: RHS",
      "\r\nZieldateien\r\n",
  };
  EXPECT_EQ(f.log.Entries(), expected);
}

TEST(TableDump, WritesNothingInShortFormOrWithTheLogOff) {
  for (bool logOn : {true, false}) {
    DumpFixture f;
    f.main.Logfileerstellen1 = logOn;
    f.main.Shortformat = logOn;  // on: short form; off: log off, long form
    f.log.Add("kept");
    DumpFileTables(f.ctx);
    EXPECT_EQ(f.log.Entries(), std::vector<std::string>{"kept"});
  }
}

}  // namespace
}  // namespace zw
