#pragma once
// Source files with several names (hard links) stay one file in the destination: the
// first name copied is remembered by the source file's identity, and each later name of
// the same, unchanged source file becomes another name of that copy. Only files the
// scan found with several names are remembered, so a run of ordinary files keeps
// nothing.
#include <cstdint>
#include <string>
#include <system_error>
#include <unordered_map>

#include "common/platform/file_system.h"

namespace zw {

struct RunContext;

class HardLinks {
 public:
  // Makes dst another name of the copy made earlier in this run of the file src is a
  // name of; false when there is none (or the source or the copy changed since, or the
  // destination cannot link), and the caller copies. copied receives the version of
  // the source, as a copy tells it.
  bool LinkToEarlierCopy(platform::FileSystem& fs, const std::string& src, const std::string& dst,
                         platform::IfReadOnly ifReadOnly, platform::CopiedVersion& copied,
                         std::error_code& error);
  // Remembers the copy dst of the source version copied.
  void Remember(platform::FileSystem& fs, const std::string& dst,
                const platform::CopiedVersion& copied);

 private:
  struct Key {
    std::uint64_t device, inode;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return k.inode * 0x9e3779b97f4a7c15ull ^ k.device;
    }
  };
  struct Copy {
    std::string path;
    platform::CopiedVersion source;  // as copied
    platform::CopiedVersion made;    // the copy, as made
  };
  std::unordered_map<Key, Copy, KeyHash> copies_;
};

}  // namespace zw
