#pragma once
// A whole run over a fault-injecting file system on real temporary trees: the folder
// "src" is chosen as the source, "dst" as the destination, archive options off.
#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/posix_file_system.h"
#include "engine_fixture.h"
#include "support/fault_injecting_file_system.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

namespace zw::test {

// The file system comes first, so that it exists before the run context refers to it.
struct FaultingFileSystem {
  FaultInjectingFileSystem fs;
};

struct FaultRunFixture : FaultingFileSystem, EngineFixture {
  FaultRunFixture() : EngineFixture(fs) {
    host.selected[0] = t.Path("src");
    host.selected[1] = t.Path("dst");
    settings.Uebergeordneterorder = false;
    settings.Archvbit = false;
    main.Archivbit = false;
    main.Shortformat = true;
  }
  std::string S(const std::string& rel) const { return t.Path("src/" + rel); }
  std::string D(const std::string& rel) const { return t.Path("dst/" + rel); }
  // Entries below dst whose name marks a copy's temporary file.
  long TemporaryFiles() const {
    const TreeSnapshot dst = SnapshotTree(t.Path("dst"));
    return std::count_if(dst.begin(), dst.end(), [](const auto& entry) {
      return entry.first.find(platform::kTempFilePrefix) != std::string::npos;
    });
  }
  // The line after the first that equals line, or "" when there is none.
  std::string LineAfter(const std::string& line) const {
    const std::vector<std::string> lines = Lines();
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() || it + 1 == lines.end() ? std::string() : *(it + 1);
  }

  TempTree t;
};

}  // namespace zw::test
