#pragma once
// For tests of the schedule menu command: a fake user manager in place of the
// system's, so that no test reaches the real one. The program never sets it.
namespace zw::platform {
class UserManager;
}

namespace zw::ui {

// The user manager the menu command uses; null: the system's.
platform::UserManager*& ScheduleManagerOverride();

}  // namespace zw::ui
