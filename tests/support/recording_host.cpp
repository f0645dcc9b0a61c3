#include "support/recording_host.h"

namespace zw::test {

namespace {
const char* SideName(Side side) { return side == Side::Source ? "source" : "dest"; }
}  // namespace

void RecordingHost::SetStatusText(int panel, const std::string& text) {
  panels[panel] = text;
  panelHistory[panel].push_back(text);
}

void RecordingHost::ResetStatusPanels() {
  ++panelResets;
  for (auto& p : panels) p.clear();
}

void RecordingHost::ProcessEvents() {
  ++eventPolls;
  if (onProcessEvents) onProcessEvents();
}

void RecordingHost::ResetResults() {
  ++resultResets;
  rows.clear();
}

std::string RecordingHost::SelectedPath(Side side) { return selected[static_cast<int>(side)]; }

void RecordingHost::OpenPath(Side side, const std::string& path) {
  selected[static_cast<int>(side)] = path;
  treeEvents.push_back(std::string("open ") + SideName(side) + " " + path);
}

void RecordingHost::ReloadTree(Side side) {
  treeEvents.push_back(std::string("reload ") + SideName(side));
}

}  // namespace zw::test
