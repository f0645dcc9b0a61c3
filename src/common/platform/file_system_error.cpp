#include "common/platform/file_system.h"

namespace zw::platform {

namespace {

class Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "zw.file_system"; }
  std::string message(int value) const override {
    switch (static_cast<FileSystemError>(value)) {
      case FileSystemError::SourceChanged:
        return "source file changed while it was being copied";
      case FileSystemError::MovedCopyGone:
        return "the copy of the moved file is no longer in the destination";
    }
    return "unknown file system error";
  }
};

}  // namespace

const std::error_category& FileSystemCategory() {
  static const Category category;
  return category;
}

std::error_code make_error_code(FileSystemError error) {
  return {static_cast<int>(error), FileSystemCategory()};
}

}  // namespace zw::platform
