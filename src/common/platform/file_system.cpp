#include "common/platform/file_system.h"

namespace zw::platform {

// The real file system keeps no state between calls. Other implementations (test
// doubles that count calls or fail the nth one) are taken as sequential unless they
// say otherwise.
bool FileSystem::SupportsConcurrentCalls() const { return this == &RealFileSystem(); }

}  // namespace zw::platform
