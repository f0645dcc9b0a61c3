#pragma once
// The options of a run as the windows' models hold them: the mapping from the main
// window's and the settings dialog's controls to what the run goes by, and the
// source that keeps a run's options in those models.
#include <cstdint>

#include "engine/options.h"
#include "engine/run_options.h"

namespace zw {

RunOptions RunOptionsOf(const MainWindowOptions& main, const SettingsOptions& settings);

// A run's options kept in the two models: taken from them at run start, handed back
// into them. With LivePolls::Take the run takes the models' live values at each of
// its polling points (a run on its own thread, whose models take the window's
// changes there); with Keep it reads the live part as it stands in its own options,
// which whoever hosts the run may change.
class ModelOptionsSource : public RunOptionsSource {
 public:
  enum class LivePolls : std::uint8_t { Take, Keep };

  ModelOptionsSource(MainWindowOptions& main, SettingsOptions& settings,
                     LivePolls polls = LivePolls::Take)
      : main_(main), settings_(settings), polls_(polls) {}

  RunOptions Options() const override;
  void Poll(RunOptions::Live& live) const override;
  void Settled(const RunOptions& options) override;
  void BackupNumberLeft(std::int32_t number) override;

 private:
  MainWindowOptions& main_;
  SettingsOptions& settings_;
  LivePolls polls_;
};

}  // namespace zw
