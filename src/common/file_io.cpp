#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zw {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

namespace {

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int Close() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The permission bits a newly created file gets: 0666 less the process's umask.
// The umask is read from /proc, since asking umask() for it would change it for a
// moment for every thread.
mode_t NewFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

// The path a write should replace: a symbolic link's final target, so that a
// settings file kept as a link stays one.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return path;  // a dangling link is replaced
  return resolved;
}

}  // namespace

std::error_code WriteToDescriptor(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return LastError();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const std::error_code error = LastError();
      out.clear();
      return error;
    }
    if (got == 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return {};
}

std::error_code WriteFileAtomically(const std::string& path, std::string_view data, AtLink atLink) {
  return WriteFileAtomically(
      path, [data](int fd) { return WriteToDescriptor(fd, data); }, atLink);
}

std::error_code WriteFileAtomically(const std::string& path, const ContentWriter& writeContent,
                                    AtLink atLink) {
  if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  const std::string target = atLink == AtLink::Follow ? ResolveTarget(path) : path;
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return std::make_error_code(std::errc::is_a_directory);

  // The name part is shortened so that a target name near the length limit still
  // leaves room for the temporary file's prefix and suffix.
  std::string temporary = (slash == std::string::npos ? std::string() : folder) + "." +
                          name.substr(0, 200) + ".zwtmp-XXXXXX";
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return LastError();

  auto fail = [&](std::error_code error) {
    fd.Close();
    ::unlink(temporary.c_str());
    return error;
  };

  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // Only root can give a file away; for anyone else a failure changes nothing.
    // The owner comes first, as a change of owner clears set-id bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(LastError());
  } else if (::fchmod(fd.get(), NewFileMode()) != 0) {
    return fail(LastError());
  }

  if (std::error_code error = writeContent(fd.get())) return fail(error);
  if (::fsync(fd.get()) != 0) return fail(LastError());
  if (fd.Close() != 0) return fail(LastError());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(LastError());

  // Make the rename itself durable; a folder that cannot be synced (some network
  // file systems) does not undo the completed write.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) {
    [[maybe_unused]] const int ignored = ::fsync(dir.get());
  }
  return {};
}

}  // namespace zw
