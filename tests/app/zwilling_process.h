#pragma once
// Runs the real program binary (ZW_BINARY) as a child with an explicit argument
// list and environment: a private HOME, no display, and a system bus address that
// leads nowhere, so that nothing it does can reach the machine beyond its folders.
#include <string>
#include <vector>

namespace zw::test {

struct ProcessResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  bool timedOut = false;
  std::string errorOutput;  // what the child wrote to standard error
};

// Runs ZW_BINARY with args in folder cwd and HOME = home; kills it after timeout.
// Each "NAME=value" of extraEnv is added or replaces the default of that name.
ProcessResult RunZwilling(const std::vector<std::string>& args, const std::string& home,
                          const std::string& cwd, int timeoutSeconds = 60,
                          const std::vector<std::string>& extraEnv = {});

}  // namespace zw::test
