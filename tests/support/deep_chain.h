#pragma once
// Folder chains deeper and paths longer than the system's path limit, made and read
// relative to each level, so that neither limits the test itself.
#include <string>
#include <vector>

namespace zw::test {

// Creates a chain of depth folders named name below folder, each made relative to the
// one before. A file "f.txt" holding "level N" goes into the levels listed in files.
void MakeChain(const std::string& folder, const std::string& name, int depth,
               const std::vector<int>& files);

// The content of f.txt at level in a chain below folder, read relative to each level;
// empty when it is not there.
std::string ReadChainFile(const std::string& folder, const std::string& name, int level);

}  // namespace zw::test
