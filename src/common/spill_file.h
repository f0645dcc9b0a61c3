#pragma once
// An anonymous temporary file for text a process would otherwise keep in memory. It
// has no name (O_TMPFILE), so no other process can open it, and it vanishes with its
// descriptor, however the process ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zw {

class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile() { Close(); }
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  // The file moves with its descriptor; the other is left without one.
  SpillFile(SpillFile&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}
  SpillFile& operator=(SpillFile&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  // The folders tried, in order: $TMPDIR when set, then /var/tmp (disk-backed on most
  // systems, where /tmp may be memory), then /tmp.
  static std::vector<std::string> DefaultFolders();

  // Makes the file in the first of folders that allows one.
  std::error_code Open(const std::vector<std::string>& folders);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Appends data. On failure the file's size stays as it was: a partial write is
  // never counted.
  std::error_code Append(std::string_view data);
  std::uint64_t Size() const { return size_; }

  // Reads up to length bytes at offset into buffer; got is 0 at the end.
  std::error_code Read(std::uint64_t offset, char* buffer, std::size_t length,
                       std::size_t& got) const;
  // Writes the whole content to fd at its current position.
  std::error_code CopyTo(int fd) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace zw
