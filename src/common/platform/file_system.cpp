#include "common/platform/file_system.h"

namespace zw::platform {

// Implementations are taken as sequential unless they say otherwise (the POSIX one,
// which keeps no state between calls, does).
bool FileSystem::SupportsConcurrentCalls() const { return false; }

std::error_code FileSystem::RenameEntry(const std::string& path, std::string_view newName) {
  return std::make_error_code(std::errc::function_not_supported);
}

void FileSystem::CopyFolderAttributesOf(
    const std::string& sourceRoot, const std::string& targetRoot,
    std::span<const FolderAttributePair> folders,
    const std::function<void(std::size_t, std::error_code)>& failed) {
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::string source = sourceRoot, target = targetRoot;
    source += folders[i].source;
    target += folders[i].target;
    if (const std::error_code ec = CopyFolderAttributes(source, target)) failed(i, ec);
  }
}

}  // namespace zw::platform
