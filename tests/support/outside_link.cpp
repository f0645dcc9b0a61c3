#include "support/outside_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zw::test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

OutsideLink::OutsideLink(const std::string& file) : path_(folder_.Path("snapshot")) {
  content_ = ReadAll(file);
  EXPECT_EQ(::chmod(file.c_str(), 0444), 0) << file;
  EXPECT_EQ(::link(file.c_str(), path_.c_str()), 0) << file;
}

testing::AssertionResult OutsideLink::Unchanged() const {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return testing::AssertionFailure() << path_ << " is gone";
  if ((st.st_mode & 07777) != 0444) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return testing::AssertionFailure() << path_ << " has mode " << mode;
  }
  const std::string now = ReadAll(path_);
  if (now != content_) return testing::AssertionFailure() << "content \"" << now << '"';
  return testing::AssertionSuccess();
}

}  // namespace zw::test
