#pragma once
// A store of script runs in memory.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "persistence/script_runs.h"

namespace zw::test {

class FakeScriptRuns final : public ScriptRunStore {
 public:
  bool RecordRun(const ScriptRun& run) override {
    runs.push_back(run);
    if (run.succeeded) lastSuccess[run.script] = run.endedAt;
    return true;
  }
  std::optional<std::int64_t> LastSuccess(const std::string& script) override {
    const auto it = lastSuccess.find(script);
    return it == lastSuccess.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  }

  std::vector<ScriptRun> runs;
  std::map<std::string, std::int64_t> lastSuccess;
};

}  // namespace zw::test
