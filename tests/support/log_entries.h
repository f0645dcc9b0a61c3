#pragma once
// The run log's entries as a list, for comparing in tests.
#include <string>
#include <vector>

#include "log/run_log.h"

namespace zw::test {

std::vector<std::string> LogEntries(const Logfile& log);

}  // namespace zw::test
