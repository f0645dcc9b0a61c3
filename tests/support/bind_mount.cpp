#include "support/bind_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace zw::test {

BindMount::BindMount(const std::string& folder, const std::string& at) : at_(at) {
  if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0) {
    mounted_ = true;
    return;
  }
  why_ = std::string("mount --bind needs root and a mount namespace that allows it: ") +
         std::strerror(errno);
}

BindMount::~BindMount() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

}  // namespace zw::test
