#pragma once
// `zwilling --schedule …`: the scheduled runs from a terminal.
//   --schedule daily HH:MM SCRIPT        --schedule weekly Mo HH:MM SCRIPT
//   --schedule on-drive SCRIPT           --schedule list      --schedule off SCRIPT
// Exit status 0 done, 1 failed, 2 bad arguments; German messages.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/schedules.h"

namespace zw {

inline constexpr std::string_view kScheduleOption = "--schedule";

// The words after "--schedule"; results on out, failures on err.
int RunScheduleCommand(const std::vector<std::string>& words, Schedules& schedules,
                       std::ostream& out, std::ostream& err);

// The same with the user's unit folder, systemctl and this program's file; argv[1]
// is "--schedule".
int RunScheduleCommandLine(int argc, char** argv);

}  // namespace zw
