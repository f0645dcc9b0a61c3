#include "engine/hard_links.h"

namespace zw {

namespace {

bool SameVersion(const platform::CopiedVersion& a, const platform::CopiedVersion& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

}  // namespace

bool HardLinks::LinkToEarlierCopy(platform::FileSystem& fs, const std::string& src,
                                  const std::string& dst, platform::IfReadOnly ifReadOnly,
                                  platform::CopiedVersion& copied, std::error_code& error) {
  error.clear();
  if (copies_.empty()) return false;
  platform::CopiedVersion now;
  if (fs.VersionOf(src, now) || !now.known) return false;
  const auto found = copies_.find(Key{now.device, now.inode});
  if (found == copies_.end() || !SameVersion(found->second.source, now)) return false;
  if (found->second.path == dst) return false;
  error = fs.LinkFile(found->second.path, found->second.made, dst, ifReadOnly);
  // A destination without hard links, or a copy changed since: a copy of its own.
  if (error && error != std::errc::permission_denied) {
    error.clear();
    return false;
  }
  if (!error) copied = now;
  return true;
}

void HardLinks::Remember(platform::FileSystem& fs, const std::string& dst,
                         const platform::CopiedVersion& copied) {
  if (!copied.known) return;
  Copy copy{dst, copied, {}};
  if (fs.VersionOf(dst, copy.made) || !copy.made.known) return;
  copies_.insert_or_assign(Key{copied.device, copied.inode}, std::move(copy));
}

}  // namespace zw
