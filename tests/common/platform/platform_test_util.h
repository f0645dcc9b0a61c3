#pragma once
// Helpers of the platform tests: raw xattr access, lstat, and a temporary folder on a
// second file system for moves across file systems.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zw::test {

inline struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

inline void SetXattr(const std::string& path, const char* name, const std::string& value) {
  ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0)
      << path << " " << name;
}

// The value, or "<none>" when the attribute is absent.
inline std::string GetXattr(const std::string& path, const char* name) {
  char buffer[4096];
  const ssize_t n = ::lgetxattr(path.c_str(), name, buffer, sizeof buffer);
  return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(n));
}

// Whether files in folder take user extended attributes.
inline bool UserXattrsWork(const std::string& folder) {
  const std::string probe = folder + "xattr-probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::fsetxattr(fd, "user.zwilling.probe", "1", 1, 0) == 0;
  ::close(fd);
  ::unlink(probe.c_str());
  return ok;
}

#define ZW_SKIP_WITHOUT_XATTRS(tree)              \
  if (!::zw::test::UserXattrsWork((tree).Root())) \
  GTEST_SKIP() << "the file system of " << (tree).Root() << " has no user extended attributes"

// A fresh temporary folder on another file system than near (a path), removed with
// its content at the end; Root() is empty when none could be found. The candidates
// are $ZW_TEST_OTHER_FS_DIR and /dev/shm.
class OtherFsTempDir {
 public:
  explicit OtherFsTempDir(const std::string& near) {
    struct stat here {};
    if (::stat(near.c_str(), &here) != 0) return;
    const char* configured = std::getenv("ZW_TEST_OTHER_FS_DIR");
    for (const std::string& base :
         {std::string(configured ? configured : ""), std::string("/dev/shm")}) {
      struct stat there {};
      if (base.empty() || ::stat(base.c_str(), &there) != 0 || there.st_dev == here.st_dev)
        continue;
      std::string pattern = base + "/zwilling-test-XXXXXX";
      if (::mkdtemp(pattern.data())) {
        root_ = pattern + "/";
        return;
      }
    }
  }
  ~OtherFsTempDir() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  OtherFsTempDir(const OtherFsTempDir&) = delete;
  OtherFsTempDir& operator=(const OtherFsTempDir&) = delete;
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace zw::test
