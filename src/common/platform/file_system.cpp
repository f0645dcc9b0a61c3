#include "common/platform/file_system.h"

namespace zw::platform {

// Implementations are taken as sequential unless they say otherwise (the POSIX one,
// which keeps no state between calls, does).
bool FileSystem::SupportsConcurrentCalls() const { return false; }

}  // namespace zw::platform
