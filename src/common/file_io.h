#pragma once
// Whole-file reading and writing for the INI files and the saved log. Both report
// by error code and never throw.
#include <string>
#include <string_view>
#include <system_error>

namespace zw {

// Reads the file's bytes into out (emptied first; left empty on failure).
std::error_code ReadWholeFile(const std::string& path, std::string& out);

// Replaces the file's content as one step: the data goes into a temporary file
// ".<name>.zwtmp-XXXXXX" in the same folder, is flushed to disk and renamed over
// path, so a crash or a full disk leaves either the old or the new file, never a
// partial one. An existing file keeps its permission bits (and, where allowed, its
// owner); a symbolic link is followed and the file it names is replaced. On failure
// the temporary file is removed and the old file is untouched.
std::error_code WriteFileAtomically(const std::string& path, std::string_view data);

}  // namespace zw
