// The host of a run on its own thread: what the run shows reaches the window's host
// in order when the window delivers it, questions wait for the window's answer, and
// the abort and the window's option changes get in only at polling points.
#include "engine/threaded_run_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/run_driver.h"
#include "engine/window_run_options.h"
#include "engine_fixture.h"
#include "support/recording_host.h"
#include "support/temp_tree.h"

namespace zw {
namespace {

using test::RecordingHost;

// A window's thread (the test's) and a run's thread: Run starts body on the run's
// thread and delivers, whenever woken and every few milliseconds, until it ends.
struct ThreadedFixture {
  RecordingHost window;
  ThreadedRunHost host{window, [this] { Wake(); }};
  RunState state;
  MainWindowOptions main;
  SettingsOptions settings;
  // The window's models.
  MainWindowOptions windowMain;
  SettingsOptions windowSettings;
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  int wakes = 0;

  ThreadedFixture() {
    window.selected[0] = "/quelle";
    window.selected[1] = "/ziel";
  }

  void Begin() { host.Begin(state, main, settings, windowMain, windowSettings); }

  void Wake() {
    const std::lock_guard lock(mutex);
    wake = true;
    ++wakes;
    woken.notify_all();
  }

  void Run(const std::function<void()>& body) {
    Begin();
    std::atomic<bool> ended{false};
    std::thread run([&] {
      body();
      ended = true;
      Wake();
    });
    while (!ended) {
      {
        std::unique_lock lock(mutex);
        woken.wait_for(lock, std::chrono::milliseconds(5), [this] { return wake; });
        wake = false;
      }
      host.Deliver();
    }
    run.join();
    host.Deliver();
  }
};

TEST(ThreadedRunHostTest, CallsReachTheWindowInOrderOnlyWhenDelivered) {
  ThreadedFixture f;
  f.Begin();
  // All on one thread: nothing waits, so nothing needs the window before Deliver.
  f.host.SetStatusText(0, "früher");
  f.host.ResetResults();
  const auto row = [](const char* name) {
    ResultRow r;
    r.sourceName = name;
    return r;
  };
  for (const char* name : {"a", "b", "c"}) f.host.AddResultRow(row(name));
  f.host.SetResultCaption("Zwilling : 3 kopiert");
  f.host.ShowResults();
  f.host.AddResultRow(row("d"));
  f.host.ResetStatusPanels();  // empties what panel 0 was to show
  f.host.SetStatusText(1, "danach");
  for (std::uint64_t done = 0; done <= 100; done += 10) f.host.SetProgress(done, 100);
  f.host.SetCaption("eins");
  f.host.SetCaption("zwei");
  f.host.SetStatusColor({1, 2, 3});
  f.host.SetCursor(CursorShape::Hourglass);
  f.host.ReloadTree(Side::Dest);
  EXPECT_EQ(f.window.resultResets, 0);
  EXPECT_TRUE(f.window.captions.empty());

  f.host.Deliver();
  EXPECT_EQ(f.window.resultResets, 1);
  ASSERT_EQ(f.window.rows.size(), 4u);
  EXPECT_EQ(f.window.rows[3].sourceName, "d");
  EXPECT_EQ(f.window.resultCaption, "Zwilling : 3 kopiert");
  EXPECT_EQ(f.window.resultsShown, 1);
  EXPECT_EQ(f.window.panelResets, 1);
  EXPECT_TRUE(f.window.panelHistory[0].empty()) << "the text before the reset is not shown";
  EXPECT_EQ(f.window.panels[1], "danach");
  // The latest values only: progress and caption once each.
  EXPECT_EQ(f.window.progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{100, 100}}));
  EXPECT_EQ(f.window.captions, std::vector<std::string>{"zwei"});
  ASSERT_EQ(f.window.statusColors.size(), 1u);
  EXPECT_EQ(f.window.cursors, std::vector<CursorShape>{CursorShape::Hourglass});
  EXPECT_EQ(f.window.treeEvents, std::vector<std::string>{"reload dest"});

  f.host.Deliver();  // nothing new
  EXPECT_EQ(f.window.rows.size(), 4u);
  EXPECT_EQ(f.window.captions.size(), 1u);
}

TEST(ThreadedRunHostTest, QuestionsWaitForTheWindowWhichFirstShowsWhatCameBefore) {
  ThreadedFixture f;
  f.window.confirmLargeDeletions = true;
  std::string captionWhenAsked;
  bool answer = false;
  std::string source;
  f.Run([&] {
    f.host.SetCaption("Zwilling : Kopieren....");
    f.host.ShowError("Zielverzeichnis nicht gefunden !");
    captionWhenAsked = f.window.Caption();  // the window has shown it before the box
    answer = f.host.ConfirmLargeDeletion({});
    f.host.OpenPath(Side::Source, "/anders");
    source = f.host.SelectedPath(Side::Source);
  });
  EXPECT_EQ(f.window.errors, std::vector<std::string>{"Zielverzeichnis nicht gefunden !"});
  EXPECT_EQ(captionWhenAsked, "Zwilling : Kopieren....");
  EXPECT_TRUE(answer);
  EXPECT_EQ(f.window.largeDeletions.size(), 1u);
  EXPECT_EQ(source, "/anders") << "the run goes on with the path it opened";
  EXPECT_EQ(f.window.selected[0], "/anders") << "and the tree follows";
  EXPECT_GE(f.wakes, 2) << "every question woke the window";
}

TEST(ThreadedRunHostTest, AbortAndOptionChangesGetInOnlyAtPollingPoints) {
  ThreadedFixture f;
  f.Begin();
  EXPECT_EQ(f.host.SelectedPath(Side::Dest), "/ziel") << "taken from the trees at the start";

  // The run changes its own filter; the window meanwhile ticks "Kein Ergebnisfenster"
  // and changes the backup count.
  f.main.Filter = "*.txt";
  f.windowMain.Keinergebnisfenster1 = true;
  f.windowSettings.Anzahlbackups = 3;
  f.host.Deliver();
  f.host.RequestAbort();
  EXPECT_FALSE(f.main.Keinergebnisfenster1);
  EXPECT_FALSE(f.state.AbortRequested);

  f.host.ProcessEvents();
  EXPECT_TRUE(f.main.Keinergebnisfenster1);
  EXPECT_EQ(f.settings.Anzahlbackups, 3);
  EXPECT_EQ(f.main.Filter, "*.txt") << "the run's own change stays";
  EXPECT_TRUE(f.state.AbortRequested);

  // Taken once: a later job of the same batch is not aborted by it.
  f.state.AbortRequested = false;
  f.host.ProcessEvents();
  EXPECT_FALSE(f.state.AbortRequested);

  // At the end the window gets the run's own changes, and keeps its own: here the
  // log switch it turned off after the run last looked.
  f.settings.Laufendenummer = 7;
  f.windowMain.Logfileerstellen1 = false;
  f.host.TakeRunChanges(f.windowMain, f.windowSettings);
  EXPECT_EQ(f.windowMain.Filter, "*.txt");
  EXPECT_FALSE(f.windowMain.Logfileerstellen1);
  EXPECT_TRUE(f.windowMain.Keinergebnisfenster1);
  EXPECT_EQ(f.windowSettings.Laufendenummer, 7);
  EXPECT_EQ(f.windowSettings.Anzahlbackups, 3);
}

TEST(ThreadedRunHostTest, AWindowThatWentAnswersAtOnce) {
  ThreadedFixture f;
  f.window.confirmLargeDeletions = true;
  f.Begin();
  f.host.Detach();
  // On this thread: a call that waited for the window would never return.
  f.host.ShowError("niemand sieht das");
  EXPECT_FALSE(f.host.ConfirmLargeDeletion({})) << "nobody to ask means no";
  f.host.AddResultRow({});
  f.host.Deliver();
  EXPECT_TRUE(f.window.errors.empty());
  EXPECT_TRUE(f.window.rows.empty());
}

// A whole test run on the run's thread, observed at every polling point and aborted
// from the window's thread, ends as it does on the window's own thread.
TEST(ThreadedRunHostTest, ARealRunOnItsOwnThreadShowsWhatItDoesOnTheWindowsThread) {
  test::TempTree t;
  for (int i = 0; i < 60; ++i) t.Write("src/f" + std::to_string(i) + ".txt", "x");
  t.MakeFolder("dst");
  const auto runWith = [&](RunHost& host, RunState& state, MainWindowOptions& main,
                           SettingsOptions& settings, Logfile& log) {
    ModelOptionsSource source(main, settings);
    RunContext ctx(state, log, host, platform::RealFileSystem());
    ctx.optionsSource = &source;
    ctx.format = FormatSettings::German();
    return Testbutclick(ctx);
  };

  test::EngineFixture direct;
  direct.host.selected[0] = t.Path("src");
  direct.host.selected[1] = t.Path("dst");
  const RunOutcome expected =
      runWith(direct.host, direct.state, direct.main, direct.settings, direct.log);

  ThreadedFixture f;
  f.window.selected[0] = t.Path("src");
  f.window.selected[1] = t.Path("dst");
  Logfile log;
  int polls = 0;
  f.host.ObservePolls([&] { return ++polls == 3; });
  RunOutcome outcome;
  f.Run([&] { outcome = runWith(f.host, f.state, f.main, f.settings, log); });
  EXPECT_EQ(polls, 3) << "observed until it had enough";
  EXPECT_EQ(outcome.end, expected.end);
  EXPECT_EQ(outcome.total, expected.total);
  EXPECT_EQ(f.window.rows.size(), direct.host.rows.size());
  for (int panel = 0; panel < 3; ++panel)
    EXPECT_EQ(f.window.panels[panel], direct.host.panels[panel]);
  EXPECT_EQ(f.window.Caption(), direct.host.Caption());
  EXPECT_EQ(f.window.resultsShown, 1);
  EXPECT_EQ(log.Count(), direct.log.Count());

  // Abbrechen on the window's thread during the run: it ends as an abort.
  f.host.ObservePolls([&] {
    f.host.RequestAbort();
    return true;
  });
  f.Run([&] { outcome = runWith(f.host, f.state, f.main, f.settings, log); });
  EXPECT_EQ(outcome.end, RunEnd::Aborted);
}

}  // namespace
}  // namespace zw
