#pragma once
// A small exFAT file system for one test, as a USB stick is: an image formatted by
// mkfs.exfat, attached to a loop device and mounted through exfat-fuse in a folder of
// its own. Unmounted and detached when the object goes away, however the test ends.
// Needs root, loop devices, /dev/fuse and the two tools; Ready() says whether it
// came up, Why() why not (for GTEST_SKIP).
#include <string>

#include "support/temp_tree.h"

namespace zw::test {

class ExfatMount {
 public:
  ExfatMount();
  ~ExfatMount();
  ExfatMount(const ExfatMount&) = delete;
  ExfatMount& operator=(const ExfatMount&) = delete;

  bool Ready() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // The mounted folder, with a trailing "/".
  std::string Root() const { return folder_.Root() + "mnt/"; }

 private:
  TempTree folder_;
  std::string loop_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zw::test
