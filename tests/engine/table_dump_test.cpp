#include "engine/table_dump.h"

#include <gtest/gtest.h>

#include "common/date_time.h"
#include "engine/run_context.h"
#include "support/log_entries.h"
#include "support/recording_host.h"

namespace zw {
namespace {

struct DumpFixture {
  DumpFixture() : ctx(state, log, host, platform::RealFileSystem()) {
    ctx.format = FormatSettings::German();
    ctx.options.live.shortLog = false;
    state.SourceFiles.Append("sub/a.txt", 1024, EncodeDateTime(2024, 3, 5, 14, 7, 9), 32);
    state.SourceFiles.Append("gone.tmp", 1, 0, 0);
    state.SourceFiles.SetMark(1, FileTable::Mark::Scan);
    state.SourceFiles.Append("Mitternacht.doc", 0, EncodeDateTime(2023, 12, 31), 1 | 2 | 4);
  }
  RunState state;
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
  EXPECT_EQ(test::LogEntries(f.log), expected);
}

TEST(TableDump, WritesNothingInShortFormOrWithTheLogOff) {
  for (bool logOn : {true, false}) {
    DumpFixture f;
    f.ctx.options.live.log = logOn;
    f.ctx.options.live.shortLog = logOn;  // on: short form; off: log off, long form
    f.log.Add("kept");
    DumpFileTables(f.ctx);
    EXPECT_EQ(test::LogEntries(f.log), std::vector<std::string>{"kept"});
  }
}

}  // namespace
}  // namespace zw
