#pragma once
// Copying a file with holes by its data ranges, so that the copy keeps the holes.
#include <sys/stat.h>

#include <cstdint>
#include <system_error>

namespace zw::platform::posix {

// Whether the file allocates less than its size (holes, or data the file system packs).
bool LooksSparse(const struct stat& st);

// Copies the data ranges of in (size bytes, as fstat gave) into out at the same
// offsets and gives out that size, leaving the holes as holes; at most budget bytes of
// data are written (beyond it no_space_on_device). copied receives the size on
// success. operation_not_supported where the file system cannot tell its ranges:
// nothing was written then, and the caller copies as usual.
std::error_code CopySparse(int in, int out, std::int64_t size, std::int64_t budget,
                           std::int64_t& copied);

}  // namespace zw::platform::posix
