#include "common/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/file_io.h"

namespace zw {

namespace {

// Errors after which copy_file_range cannot serve this pair of files at all.
bool CopyRangeUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF;
}

}  // namespace

std::vector<std::string> SpillFile::DefaultFolders() {
  std::vector<std::string> folders;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) folders.emplace_back(tmpdir);
  folders.emplace_back("/var/tmp");
  folders.emplace_back("/tmp");
  return folders;
}

std::error_code SpillFile::Open(const std::vector<std::string>& folders) {
  Close();
  std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
  for (const std::string& folder : folders) {
    // O_EXCL: the file can never be given a name later.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) return {};
    error = LastError();
  }
  return error;
}

void SpillFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

std::error_code SpillFile::Append(std::string_view data) {
  if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  std::uint64_t at = size_;
  while (!data.empty()) {
    const ssize_t written = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(at));
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data.remove_prefix(static_cast<std::size_t>(written));
    at += static_cast<std::uint64_t>(written);
  }
  size_ = at;
  return {};
}

std::error_code SpillFile::Read(std::uint64_t offset, char* buffer, std::size_t length,
                                std::size_t& got) const {
  got = 0;
  if (offset >= size_) return {};
  if (length > size_ - offset) length = static_cast<std::size_t>(size_ - offset);
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return LastError();
  }
}

std::error_code SpillFile::CopyTo(int fd) const {
  std::uint64_t offset = 0;
  // In the kernel where it can be; across file systems that refuse, by reading.
  while (offset < size_) {
    auto in = static_cast<off_t>(offset);
    const ssize_t n =
        ::copy_file_range(fd_, &in, fd, nullptr, static_cast<std::size_t>(size_ - offset), 0);
    if (n > 0) {
      offset += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || CopyRangeUnsupported(errno)) break;
    return LastError();
  }
  if (offset == size_) return {};
  std::string buffer(std::size_t{1} << 20, '\0');
  while (offset < size_) {
    std::size_t got = 0;
    if (const std::error_code error = Read(offset, buffer.data(), buffer.size(), got)) return error;
    if (got == 0) return std::make_error_code(std::errc::io_error);  // the file shrank
    if (const std::error_code error = WriteToDescriptor(fd, {buffer.data(), got})) return error;
    offset += got;
  }
  return {};
}

}  // namespace zw
