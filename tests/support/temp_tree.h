#pragma once
// A temporary folder for one test, removed with everything below it when the
// object goes away. Helpers create files with given content and modification time.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace zw::test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The folder, with a trailing "/".
  const std::string& Root() const { return root_; }
  // Root() + relative.
  std::string Path(const std::string& relative) const { return root_ + relative; }

  // Creates the file (and its folders) with content; mtime in seconds since the epoch
  // when given (nanoseconds optional).
  std::string Write(const std::string& relative, const std::string& content = "x",
                    std::time_t mtime = 0, long nanoseconds = 0) const;
  std::string MakeFolder(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  std::string Read(const std::string& relative) const;
  void SetReadOnly(const std::string& relative, bool readOnly) const;
  std::time_t MTime(const std::string& relative) const;
  // Every file below the root (relative, "/" separated), sorted, folders with a
  // trailing "/".
  std::vector<std::string> List() const;

 private:
  std::string root_;
};

}  // namespace zw::test
