#pragma once
// A second name, outside every tree of a run, for a file made read-only (0444), as a
// snapshot taken with hard links (cp -al, rsync --link-dest) holds it. A run that
// replaces or deletes the file by its own name must leave this one as it was.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_tree.h"

namespace zw::test {

class OutsideLink {
 public:
  // Makes file 0444 and links it in under a folder of its own; file keeps its content.
  explicit OutsideLink(const std::string& file);
  const std::string& Path() const { return path_; }
  // Whether the outside name still has mode 0444 and the content file had.
  testing::AssertionResult Unchanged() const;

 private:
  TempTree folder_;
  std::string path_;
  std::string content_;
};

}  // namespace zw::test
