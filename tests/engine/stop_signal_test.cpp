// A stop signal (SIGINT, SIGTERM, SIGHUP) ends every tree walk and the clearing of a
// backup folder where it arrives, however large the tree, instead of only at the
// run's next polling point after the walk.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>

#include "common/platform/stop_signal.h"
#include "common/platform/testing/stop_signal_reset.h"
#include "engine/recorded_walk.h"
#include "engine/run_driver.h"
#include "engine/scan.h"
#include "engine/target_folders.h"
#include "engine/tree_recording.h"
#include "engine_fixture.h"
#include "support/forwarding_file_system.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

// Raises signal at the first enumeration or the first deletion, then counts the calls.
class SignallingFileSystem : public test::ForwardingFileSystem {
 public:
  explicit SignallingFileSystem(int signal) : signal_(signal) {}
  std::error_code ForEachEntry(const std::string& f, platform::DosBits d,
                               const std::function<void(const platform::DirEntry&)>& v) override {
    if (enumerations++ == 0) std::raise(signal_);
    return inner_.ForEachEntry(f, d, v);
  }
  std::error_code DeleteFile(const std::string& p, platform::IfReadOnly ifReadOnly =
                                                       platform::IfReadOnly::Refuse) override {
    if (deletions++ == 0) std::raise(signal_);
    return inner_.DeleteFile(p, ifReadOnly);
  }
  std::atomic<int> enumerations{0}, deletions{0};

 private:
  int signal_;
};

class StopSignals : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { platform::InstallStopSignalHandlers(); }
  void TearDown() override { platform::ResetStopSignal(); }
};

TEST_P(StopSignals, AWalkEndsWhereTheSignalArrives) {
  test::TempTree t;
  for (int i = 0; i < 50; ++i) t.Write("tree/d" + std::to_string(i) + "/f.txt");
  SignallingFileSystem fs(GetParam());
  std::string path = t.Path("tree/");
  const WalkOutcome outcome = WalkTree(
      fs, path, nullptr, [](std::string&, const platform::DirEntry&) { return true; },
      platform::DosBits::Read);
  EXPECT_EQ(outcome, WalkOutcome::Incomplete);
  EXPECT_EQ(fs.enumerations.load(), 1);
}

// The walk of a scan, with and without helper threads: the top folder is recorded,
// nothing below it.
TEST_P(StopSignals, ARecordedWalkEndsWhereTheSignalArrives) {
  test::TempTree t;
  for (int i = 0; i < 50; ++i) t.Write("tree/d" + std::to_string(i) + "/f.txt");
  for (const unsigned helpers : {0u, 4u}) {
    SignallingFileSystem fs(GetParam());
    TreeRecording recording;
    EXPECT_EQ(RecordWalk(fs, t.Path("tree"), platform::DosBits::Read, helpers, recording, nullptr),
              WalkOutcome::Incomplete);
    EXPECT_EQ(fs.enumerations.load(), 1) << helpers << " helpers";
    platform::ResetStopSignal();
  }
}

TEST_P(StopSignals, TheClearingOfABackupFolderEndsWhereTheSignalArrives) {
  test::TempTree t;
  t.Write("src/a.txt");
  for (int i = 0; i < 50; ++i) t.Write("dst/Backup1/f" + std::to_string(i) + ".txt");
  SignallingFileSystem fs(GetParam());
  test::EngineFixture f(fs);
  f.host.selected[0] = t.Path("src");
  f.host.selected[1] = t.Path("dst");
  f.settings.Uebergeordneterorder = false;
  f.settings.Anzahlbackups = 2;
  f.settings.Laufendenummer = 1;
  fs.enumerations = 1;  // the signal comes with the clearing's first deletion
  ClearBackupFolder(f.ctx, t.Path("dst/Backup1/"), true);
  EXPECT_EQ(fs.deletions.load(), 1);
  EXPECT_EQ(t.List().size(), 2u + 1u + 49u + 1u);  // src/, src/a.txt, dst/, 49 files, Backup1/
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) {
                           return param.param == SIGINT    ? "Sigint"
                                  : param.param == SIGTERM ? "Sigterm"
                                                           : "Sighup";
                         });

}  // namespace
}  // namespace zw
