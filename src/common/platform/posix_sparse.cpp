#include "common/platform/posix_sparse.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/platform/posix_internal.h"

namespace zw::platform::posix {

namespace {

// One range [from, to) by copy_file_range at explicit offsets, else pread/pwrite.
int CopyRange(int in, int out, off_t from, off_t to, bool& useRange) {
  constexpr std::size_t kBufferSize = 256 * 1024;
  std::unique_ptr<char[]> buffer;
  while (from < to) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(to - from, off_t{1} << 30));
    ssize_t n;
    if (useRange) {
      off_t inOff = from, outOff = from;
      n = ::copy_file_range(in, &inOff, out, &outOff, want, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
          useRange = false;
          continue;
        }
        return errno;
      }
    } else {
      if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
      n = ::pread(in, buffer.get(), std::min(want, kBufferSize), from);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      for (ssize_t done = 0; done < n;) {
        const ssize_t w =
            ::pwrite(out, buffer.get() + done, static_cast<std::size_t>(n - done), from + done);
        if (w < 0) {
          if (errno == EINTR) continue;
          return errno;
        }
        done += w;
      }
    }
    if (n == 0) return 0;  // shorter than fstat said: the check after the copy fails it
    from += n;
  }
  return 0;
}

}  // namespace

bool LooksSparse(const struct stat& st) {
  // st_blocks counts 512-byte units whatever the block size.
  return st.st_size > 0 && st.st_blocks * 512 < st.st_size;
}

std::error_code CopySparse(int in, int out, std::int64_t size, std::int64_t budget,
                           std::int64_t& copied) {
  copied = 0;
  std::int64_t written = 0;
  bool useRange = true;
  off_t pos = 0;
  while (pos < size) {
    const off_t data = ::lseek(in, pos, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole up to the end
      if (pos == 0 && (errno == EINVAL || errno == EOPNOTSUPP))
        return std::make_error_code(std::errc::operation_not_supported);
      return Errno();
    }
    if (data >= size) break;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0) return Errno();
    hole = std::min<off_t>(hole, size);
    if (written + (hole - data) > budget) {
      copied = budget;
      return std::make_error_code(std::errc::no_space_on_device);
    }
    if (const int error = CopyRange(in, out, data, hole, useRange)) return Errno(error);
    written += hole - data;
    pos = hole;
  }
  if (::ftruncate(out, size) != 0) return Errno();
  copied = size;
  return {};
}

}  // namespace zw::platform::posix
