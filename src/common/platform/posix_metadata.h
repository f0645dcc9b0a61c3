#pragma once
// What a copy carries over besides content and user xattrs (see posix_metadata.cpp).
#include <sys/stat.h>

#include <cstdint>
#include <string_view>
#include <system_error>

#include "common/platform/posix_internal.h"

namespace zw::platform::posix {

// Whether name is that of an xattr holding a POSIX ACL (access or default).
bool IsAclName(std::string_view name);

// Which ACLs a source's listing of xattrs names.
struct AclNames {
  bool access = false;
  bool defaults = false;
};
// Carries the source's ACLs (in) named in names to out verbatim. To be called after
// the mode is set, which would otherwise reset the mask. A target without ACLs takes
// none, which is not a failure.
std::error_code CopyAcls(int in, int out, const AclNames& names);

// Gives out the source's owner and group when the program runs as root; a file system
// without owners is not a failure.
std::error_code CopyOwner(int out, const struct stat& source);

// Gives the open folder to the mode, ACLs, owner (as root) and times of the open
// folder from (both opened for reading).
std::error_code CopyFolderAttributesBetween(int from, int to);

// Whether the file system of a copy may reset its time when it is closed, and the
// steps it keeps times in; asked of the open copy before it is closed.
struct TimeCheck {
  bool needed = false;
  std::int64_t resolution = 1;
};
TimeCheck TimeCheckFor(int out);
// After the copy got its name (entry name in the open folder dir): sets its times
// again where the file system changed them on closing, compared in its own steps.
std::error_code KeepTimeAfterClose(const TimeCheck& check, int dir, const char* name,
                                   const struct stat& source);

}  // namespace zw::platform::posix
