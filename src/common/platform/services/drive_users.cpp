// The users of the drive letters, counted in files beside the letters' links.
#include "common/platform/services/drive_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/platform/services/network_drive.h"

namespace zw::platform {

namespace {

constexpr std::string_view kUsersPrefix = ".";
constexpr std::string_view kUsersSuffix = ".users";

std::string UsersFile(std::string_view name) {
  return *DriveFolder() + "/" + std::string(kUsersPrefix) + std::string(name) +
         std::string(kUsersSuffix);
}

// Field 22 of /proc/PID/stat, the start time; 0 when it cannot be read. The command
// name (field 2) may hold spaces and parentheses, so fields count from the last ')'.
std::uint64_t StartTime(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  return 0;
}

bool Alive(const DriveUser& user) {
  if (user.pid <= 0) return false;
  if (::kill(static_cast<pid_t>(user.pid), 0) != 0 && errno != EPERM) return false;
  // The same process, not a later one that got its number.
  const std::uint64_t started = StartTime(user.pid);
  return started == 0 || user.started == 0 || started == user.started;
}

DriveUsers ReadFile(const std::string& path) {
  DriveUsers result;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "root") {
      words >> result.root;
    } else if (word == "made") {
      int made = 0;
      words >> made;
      result.made = made != 0;
    } else if (word == "user") {
      DriveUser user;
      if (words >> user.pid >> user.started >> user.serial && Alive(user))
        result.users.push_back(user);
    }
  }
  return result;
}

}  // namespace

DriveUser ThisProcessUser(std::uint64_t serial) {
  const long pid = ::getpid();
  return {pid, StartTime(pid), serial};
}

DriveUsersLock::DriveUsersLock(std::chrono::milliseconds bound,
                               const std::function<void()>& whileWaiting) {
  const auto folder = DriveFolder();
  if (!folder) return;
  if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) return;
  const int fd =
      ::open((*folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return;
    }
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fd_ = fd;
}

DriveUsersLock::~DriveUsersLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

DriveUsers ReadDriveUsers(std::string_view name) {
  if (!DriveFolder()) return {};
  return ReadFile(UsersFile(name));
}

bool WriteDriveUsers(std::string_view name, const DriveUsers& users) {
  if (!DriveFolder()) return false;
  const std::string path = UsersFile(name);
  if (users.users.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "root " << users.root << "\nmade " << (users.made ? 1 : 0) << "\n";
    for (const DriveUser& user : users.users)
      out << "user " << user.pid << " " << user.started << " " << user.serial << "\n";
    if (!out.flush()) return false;
  }
  return ::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::string> LettersUsingRoot(const std::string& root, std::string_view except) {
  std::vector<std::string> letters;
  const auto folder = DriveFolder();
  if (!folder) return letters;
  DIR* dir = ::opendir(folder->c_str());
  if (!dir) return letters;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view file = entry->d_name;
    if (file.size() <= kUsersPrefix.size() + kUsersSuffix.size() ||
        !file.starts_with(kUsersPrefix) || !file.ends_with(kUsersSuffix))
      continue;
    const std::string letter(
        file.substr(kUsersPrefix.size(), file.size() - kUsersPrefix.size() - kUsersSuffix.size()));
    if (letter == except) continue;
    const DriveUsers users = ReadFile(*folder + "/" + std::string(file));
    if (!users.users.empty() && users.root == root) letters.push_back(letter);
  }
  ::closedir(dir);
  return letters;
}

}  // namespace zw::platform
