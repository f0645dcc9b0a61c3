#include "support/deep_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace zw::test {

void MakeChain(const std::string& folder, const std::string& name, int depth,
               const std::vector<int>& files) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 0; level <= depth; ++level) {
    if (std::find(files.begin(), files.end(), level) != files.end()) {
      const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      const std::string content = "level " + std::to_string(level);
      ASSERT_EQ(::write(file, content.data(), content.size()),
                static_cast<ssize_t>(content.size()));
      ::close(file);
    }
    if (level == depth) break;
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  ::close(fd);
}

std::string ReadChainFile(const std::string& folder, const std::string& name, int level) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < level && fd >= 0; ++i) {
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd < 0) return {};
  const int file = ::openat(fd, "f.txt", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  if (file < 0) return {};
  char buffer[64];
  const ssize_t n = ::read(file, buffer, sizeof buffer);
  ::close(file);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace zw::test
