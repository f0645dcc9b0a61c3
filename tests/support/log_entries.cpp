#include "support/log_entries.h"

#include <gtest/gtest.h>

namespace zw::test {

std::vector<std::string> LogEntries(const Logfile& log) {
  std::vector<std::string> entries;
  entries.reserve(log.Count());
  EXPECT_FALSE(log.ForEachEntry([&](std::string_view entry) { entries.emplace_back(entry); }));
  return entries;
}

}  // namespace zw::test
