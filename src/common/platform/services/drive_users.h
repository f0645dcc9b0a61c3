#pragma once
// The users of a drive letter, shared by every run and program instance of the
// session: $XDG_RUNTIME_DIR/zwilling/.<letter>.users names the mount's root, whether
// one of the users mounted it, and one line per user (process id, its start time and
// a number within the process). Users whose process is gone no longer count, so a
// crashed run holds no letter for ever. Every read and change happens under
// DriveUsersLock, an flock on $XDG_RUNTIME_DIR/zwilling/.lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zw::platform {

struct DriveUser {
  long pid = 0;
  std::uint64_t started = 0;  // the process's start time in clock ticks since boot
  std::uint64_t serial = 0;   // the drive object within the process
  bool operator==(const DriveUser&) const = default;
};

struct DriveUsers {
  std::string root;   // the root URI of the letter's mount
  bool made = false;  // a user mounted it (it did not exist before)
  std::vector<DriveUser> users;
};

// The calling process as the user number serial.
DriveUser ThisProcessUser(std::uint64_t serial);

class DriveUsersLock {
 public:
  // Waits for the lock within bound, calling whileWaiting meanwhile; creates the
  // drive folder (0700) when needed.
  DriveUsersLock(std::chrono::milliseconds bound, const std::function<void()>& whileWaiting);
  ~DriveUsersLock();
  DriveUsersLock(const DriveUsersLock&) = delete;
  DriveUsersLock& operator=(const DriveUsersLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The letter's users still alive; empty without a file. Only under the lock.
DriveUsers ReadDriveUsers(std::string_view name);
// Writes the letter's users; without users the file goes. Only under the lock.
bool WriteDriveUsers(std::string_view name, const DriveUsers& users);
// The letters other than except whose live users use the mount at root.
std::vector<std::string> LettersUsingRoot(const std::string& root, std::string_view except);

}  // namespace zw::platform
