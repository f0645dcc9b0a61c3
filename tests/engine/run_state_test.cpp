#include "engine/run_state.h"

#include <gtest/gtest.h>

#include "engine/options.h"
#include "engine/window_run_options.h"
#include "log/run_log.h"
#include "support/log_entries.h"

namespace zw {
namespace {

// Every captured value differs from its default, so a field taken from the wrong
// control or not taken at all shows.
TEST(ApplyRunOptions, CapturesEachOptionFromItsControl) {
  MainWindowOptions main;
  main.Logfileerstellen1 = false;
  main.Dateedit = 45444.75;
  SettingsOptions settings;
  settings.System = true;
  settings.ReadOnly = false;
  settings.Hidden = true;
  settings.Archvbit = false;
  settings.Uebergeordneterorder = false;
  settings.Createdatefolder = true;
  settings.Anzahlbackups = 7;
  settings.Laufendenummer = 3;
  RunState state;
  state.ScanMessages = {"from the previous run"};

  ApplyRunOptions(state, RunOptionsOf(main, settings));
  EXPECT_TRUE(state.IncludeSystem);
  EXPECT_FALSE(state.IncludeReadOnly);
  EXPECT_TRUE(state.IncludeHidden);
  EXPECT_FALSE(state.ResetArchiveBit);
  EXPECT_FALSE(state.CreateParentFolder);
  EXPECT_TRUE(state.CreateDateFolder);
  EXPECT_EQ(state.BackupCount, 7);
  EXPECT_EQ(state.BackupNumber, 3);
  EXPECT_FALSE(state.LogEnabled);
  EXPECT_DOUBLE_EQ(state.ReferenceDate, 45444.75);
  EXPECT_TRUE(state.ScanMessages.empty());
}

TEST(FinishRunState, HandsBackTheNumberAndAppendsTheMessages) {
  const std::vector<std::string> cases[] = {{}, {"Gelöscht wurde /b/x", "Gelöscht wurde /b/y"}};
  for (const std::vector<std::string>& messages : cases) {
    RunState state;
    state.BackupNumber = 4;
    state.ScanMessages = messages;
    MainWindowOptions main;
    SettingsOptions settings;
    ModelOptionsSource source(main, settings);
    Logfile log;
    log.Add("run line");
    FinishRunState(state, &source, log);
    EXPECT_EQ(settings.Laufendenummer, 4);
    std::vector<std::string> expected{"run line"};
    expected.insert(expected.end(), messages.begin(), messages.end());
    EXPECT_EQ(test::LogEntries(log), expected);
  }
}

}  // namespace
}  // namespace zw
