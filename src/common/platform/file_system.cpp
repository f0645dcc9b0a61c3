#include "common/platform/file_system.h"

namespace zw::platform {

// Implementations are taken as sequential unless they say otherwise (the POSIX one,
// which keeps no state between calls, does).
bool FileSystem::SupportsConcurrentCalls() const { return false; }

std::error_code FileSystem::RenameEntry(const std::string& path, std::string_view newName) {
  return std::make_error_code(std::errc::function_not_supported);
}

}  // namespace zw::platform
