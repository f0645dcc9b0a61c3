#pragma once
// Whole-file reading and writing for the INI files and the saved log. Both report
// by error code and never throw.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace zw {

// Reads the file's bytes into out (emptied first; left empty on failure).
std::error_code ReadWholeFile(const std::string& path, std::string& out);

// What a write does with a symbolic link of the file's name.
enum class AtLink : std::uint8_t {
  Follow,   // the file the link names is replaced (a settings file kept as a link)
  Replace,  // the link itself is replaced by the new file (files the program makes
            // beside a script: a link there must not steer the write elsewhere)
};

// Replaces the file's content as one step: the data goes into a temporary file
// ".<name>.zwtmp-XXXXXX" in the same folder, is flushed to disk and renamed over
// path, so a crash or a full disk leaves either the old or the new file, never a
// partial one. An existing file keeps its permission bits (and, where allowed, its
// owner); a link replaced takes nothing from what it pointed to. On failure the
// temporary file is removed and the old file is untouched.
std::error_code WriteFileAtomically(const std::string& path, std::string_view data,
                                    AtLink atLink = AtLink::Follow);
// As above, with the content written by writeContent into the temporary file's
// descriptor, for content too large to gather in memory first.
using ContentWriter = std::function<std::error_code(int fd)>;
std::error_code WriteFileAtomically(const std::string& path, const ContentWriter& writeContent,
                                    AtLink atLink);

// errno as an error code, for the calls of this file's kind.
std::error_code LastError();

// Writes all of data to the descriptor, retrying after interruptions.
std::error_code WriteToDescriptor(int fd, std::string_view data);

}  // namespace zw
