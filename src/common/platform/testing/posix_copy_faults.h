#pragma once
// For tests of the POSIX file system's copy: faults put into a copy, and the move
// between file systems made on a single one. The program reaches these only through
// CopyFile and MoveFile, without faults.
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "common/platform/file_system.h"

namespace zw::platform::posix {

// A cap on the bytes written to the temporary file (beyond it the copy fails with
// budgetError, as a full disk does midway), and a call between copying the content
// and checking the source, where a test can change the source.
struct CopyFaults {
  std::int64_t byteBudget = -1;  // no cap when negative
  std::error_code budgetError = std::make_error_code(std::errc::no_space_on_device);
  std::function<void()> afterContent;
};

// CopyFile of the real file system, with faults.
std::error_code CopyFileWithFaults(const std::string& source, const std::string& target,
                                   const CopyFaults& faults,
                                   IfReadOnly ifReadOnly = IfReadOnly::Refuse,
                                   CopiedVersion* copied = nullptr);
// The move between file systems that MoveFile falls back to on EXDEV: a copy as
// CopyFile makes it (with faults where given), then (deferred as in MoveFile) the
// source is removed once the copy is complete and durable and the source unchanged.
std::error_code MoveByCopy(const std::string& source, const std::string& target,
                           const CopyFaults* faults = nullptr,
                           IfReadOnly ifReadOnly = IfReadOnly::Refuse,
                           MovedSource* deferred = nullptr);

}  // namespace zw::platform::posix
