#include "support/exfat_mount.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

namespace zw::test {

namespace {

// Runs a command line built from the test's own paths; true when it exited 0. Its
// standard output goes to output when given.
bool Run(const std::string& command, std::string* output = nullptr) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>/dev/null").c_str(), "r"),
                                             ::pclose);
  if (!pipe) return false;
  std::array<char, 256> buffer{};
  std::string text;
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) text += buffer.data();
  const int status = ::pclose(pipe.release());
  if (output) *output = text;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ExfatMount::ExfatMount() {
  if (::geteuid() != 0) {
    why_ = "exFAT test needs root (loop device and FUSE mount)";
    return;
  }
  if (::access("/dev/loop-control", F_OK) != 0 || ::access("/dev/fuse", F_OK) != 0) {
    why_ = "exFAT test needs /dev/loop-control and /dev/fuse";
    return;
  }
  if (!Run("command -v mkfs.exfat") || !Run("command -v mount.exfat-fuse")) {
    why_ = "exFAT test needs exfatprogs and exfat-fuse";
    return;
  }
  const std::string image = folder_.Path("stick.img");
  folder_.MakeFolder("mnt");
  if (!Run("truncate -s 16M '" + image + "' && mkfs.exfat '" + image + "'")) {
    why_ = "mkfs.exfat failed";
    return;
  }
  if (!Run("losetup -f --show '" + image + "'", &loop_) || loop_.empty()) {
    why_ = "no free loop device";
    loop_.clear();
    return;
  }
  while (!loop_.empty() && (loop_.back() == '\n' || loop_.back() == ' ')) loop_.pop_back();
  if (!Run("mount.exfat-fuse '" + loop_ + "' '" + folder_.Path("mnt") + "'")) {
    why_ = "mount.exfat-fuse failed";
    return;
  }
  mounted_ = true;
}

ExfatMount::~ExfatMount() {
  if (mounted_ && !Run("umount '" + folder_.Path("mnt") + "'"))
    Run("umount -l '" + folder_.Path("mnt") + "'");
  if (!loop_.empty()) Run("losetup -d '" + loop_ + "'");
}

}  // namespace zw::test
