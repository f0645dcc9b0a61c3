#pragma once
// Files by full path, for folders no TempTree owns (a mounted stick's): the names a
// folder lists as spelt there, and whole-file writes and reads.
#include <ctime>
#include <string>
#include <vector>

namespace zw::test {

// The names folder lists, sorted; {"<missing>"} when it cannot be read.
std::vector<std::string> ListedNames(const std::string& folder);
// Writes content into path (making its folders) with modification time mtime; false
// when that failed.
bool WriteFileAt(const std::string& path, const std::string& content, std::time_t mtime);
// The content of path, or "<missing>" when it cannot be read.
std::string ReadFileAt(const std::string& path);

}  // namespace zw::test
