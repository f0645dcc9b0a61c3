#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zw::test {

TempTree::TempTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zwilling-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern + "/";
}

TempTree::~TempTree() {
  std::error_code ec;
  // Make everything writable first so that removal works for non-root users.
  for (auto it = fs::recursive_directory_iterator(
           root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink()) ::chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(root_, ec);
}

std::string TempTree::Write(const std::string& relative, const std::string& content,
                            std::time_t mtime, long nanoseconds) const {
  const fs::path path = root_ + relative;
  fs::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  if (mtime != 0) {
    timespec times[2] = {{mtime, nanoseconds}, {mtime, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  return path.string();
}

std::string TempTree::MakeFolder(const std::string& relative) const {
  fs::create_directories(root_ + relative);
  return root_ + relative;
}

bool TempTree::Exists(const std::string& relative) const {
  std::error_code ec;
  return fs::symlink_status(root_ + relative, ec).type() != fs::file_type::not_found && !ec;
}

std::string TempTree::Read(const std::string& relative) const {
  std::ifstream in(root_ + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempTree::SetReadOnly(const std::string& relative, bool readOnly) const {
  const std::string path = root_ + relative;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  ::chmod(path.c_str(), mode);
}

std::time_t TempTree::MTime(const std::string& relative) const {
  struct stat st {};
  if (::lstat((root_ + relative).c_str(), &st) != 0) return 0;
  return st.st_mtim.tv_sec;
}

std::vector<std::string> TempTree::List() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = it->path().string().substr(root_.size());
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zw::test
